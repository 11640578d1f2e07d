// Selects the edition of this build: compiled once per executable with
// VX_EDITION naming one of the tables of core/lang/.
#include "core/lang/lang.h"
#include "core/messages.h"

#ifndef VX_EDITION
#define VX_EDITION edition_en
#endif

const Edition& edition = VX_EDITION;
const char* const* message = VX_EDITION.message;
const char* const* month_name = VX_EDITION.month_name;
const char* const* day_name = VX_EDITION.day_name;
