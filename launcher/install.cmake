# Installs vxrun and the system menu once the prefix is known: cmake
# --install --prefix gives it only at install time. The system directory is
# /etc for the prefix /usr (never /usr/etc), CMAKE_INSTALL_SYSCONFDIR when
# that is absolute, else PREFIX/etc (or PREFIX/ and its relative
# CMAKE_INSTALL_SYSCONFDIR); the installed vxrun is told that directory on
# the line "vxrun_sysconfdir=" and looks in its vorlix/. A system menu already there
# that differs from this one is the site's and stays: the new one goes
# beside it as menu.mnu.dist.
#
# Set by the install rule: VX_LAUNCHER (the build's vxrun), VX_MENU (the
# system menu), VX_SYSCONFDIR (CMAKE_INSTALL_SYSCONFDIR, unless the caller
# of cmake_install.cmake gave it), VX_STAGE (a directory of the build tree
# for the substituted copy).

if(IS_ABSOLUTE "${VX_SYSCONFDIR}")
  set(vx_etc "${VX_SYSCONFDIR}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/")
  set(vx_etc "/etc")
else()
  set(vx_etc "${CMAKE_INSTALL_PREFIX}/${VX_SYSCONFDIR}")
endif()
string(REGEX REPLACE "/+$" "" vx_etc "${vx_etc}")
set(vx_vorlix_etc "${vx_etc}/vorlix")

# The value is a word of sh: plain where it can be, else in single quotes.
if(vx_etc MATCHES "^[A-Za-z0-9/._+,:@%-]+$")
  set(vx_value "${vx_etc}")
elseif(vx_etc MATCHES "'")
  message(FATAL_ERROR "vxrun: the system directory ${vx_etc} holds a quote, which vxrun cannot be given")
else()
  set(vx_value "'${vx_etc}'")
endif()
file(READ "${VX_LAUNCHER}" vx_launcher)
if(NOT vx_launcher MATCHES "\nvxrun_sysconfdir=[^\n]*")
  message(FATAL_ERROR "vxrun: ${VX_LAUNCHER} has no line vxrun_sysconfdir=")
endif()
string(REGEX REPLACE "\nvxrun_sysconfdir=[^\n]*" "\nvxrun_sysconfdir=${vx_value}" vx_launcher "${vx_launcher}")
file(MAKE_DIRECTORY "${VX_STAGE}")
file(WRITE "${VX_STAGE}/vxrun" "${vx_launcher}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE PROGRAM FILES "${VX_STAGE}/vxrun")

set(vx_menu_at "$ENV{DESTDIR}${vx_vorlix_etc}/menu.mnu")
set(vx_menu_name menu.mnu)
if(EXISTS "${vx_menu_at}")
  file(SHA256 "${vx_menu_at}" vx_theirs)
  file(SHA256 "${VX_MENU}" vx_ours)
  if(NOT vx_theirs STREQUAL vx_ours)
    set(vx_menu_name menu.mnu.dist)
    message(STATUS "Kept: ${vx_menu_at} (changed at this site); the new system menu is ${vx_menu_name} beside it")
  endif()
endif()
file(INSTALL DESTINATION "${vx_vorlix_etc}" TYPE FILE FILES "${VX_MENU}" RENAME ${vx_menu_name})
