// DOS files on the host: reading (a file of ASCII a part at a time, any
// other whole, with the decision whether it is UTF-8 host text), writing
// under a temporary name renamed into place at the close, and the files
// dropped when the process ends before they are closed.
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/device.h"
#include "platform/machine_state.h"
#include "platform/platform.h"
#include "platform/posix.h"

// A line of a file of host text that holds characters beyond ASCII.
struct Differing_Line {
    std::size_t start;
    std::uint8_t kind;
};

struct Dos_File {
    std::FILE* stream = nullptr;  // files being written
    bool writing() const { return stream != nullptr; }
    std::string name;
    std::string temp_name;
    bool failed = false;   // a write did not reach the file
    bool as_host = false;  // the bytes written are host text already

    // A file being read that holds more than ASCII is held whole: its
    // program text (up to the first Ctrl-Z; its CRs are dropped as it is
    // read) and, for a file of host text, the host's bytes beside it, with
    // what each line of the two has in common.
    std::string text;
    std::string host;
    std::vector<Differing_Line> differing_lines;  // by where they start in host
    std::size_t next_differing = 0;
    std::size_t at = 0;
    std::size_t host_at = 0;
    bool lines_in_step = true;  // host_at is where the line at `at` begins
    bool holds_end_mark = false;
    // While a file holds ASCII alone, `text` is a window of it that is
    // read on as its lines are taken: the descriptor, how many more bytes
    // the size limit lets come, and where the window stands in the file.
    int fd = -1;
    std::size_t stream_left = 0;
    std::size_t window_start = 0;
    // Where the last whole line held ends (after its line feed; the end of
    // the text once no more comes), and the window a reader splits lines
    // from: `at` to there.
    std::size_t lines_end = 0;
    Line_Window window{};
    // A line with a CR inside it, without its CRs.
    std::string scratch;
    std::string host_scratch;
    std::uint64_t identity = 0;
    bool others_may_read = false;  // the file's mode lets users other than its owner and group read it
};

namespace {

// Every file open now, so that the end of the process closes them all.
std::vector<Dos_File*> open_files;

// Files being written under a temporary name; dropped if the process ends
// before they are closed. Kept in fixed storage so that a signal handler
// can remove them. The 32 KiB stand in the large-data section, after
// the globals every start writes, so that those share fewer pages.
constexpr int max_created = 8;
VX_SELDOM_TOUCHED char created_names[max_created][4096];

Dos_File* Opened(Dos_File* file) {
    open_files.push_back(file);
    return file;
}

void Closed(Dos_File* file) { open_files.erase(std::remove(open_files.begin(), open_files.end(), file), open_files.end()); }

}  // namespace

void Remember_Created(const std::string& temp_name) {
    for (auto& slot : created_names)
        if (slot[0] == 0) {
            std::snprintf(slot, sizeof slot, "%s", temp_name.c_str());
            return;
        }
}

void Forget_Created(const std::string& temp_name) {
    for (auto& slot : created_names)
        if (temp_name == slot) slot[0] = 0;
}

void Machine_Drop_Created_Files() {
    for (auto& slot : created_names)
        if (slot[0]) {
            unlink(slot);
            slot[0] = 0;
        }
}

void Drop_Files_Being_Written() {
    // A file still being written is dropped: it never appears.
    std::vector<Dos_File*> writing;
    for (Dos_File* file : open_files)
        if (file->writing()) writing.push_back(file);
    for (Dos_File* file : writing) {
        Closed(file);
        std::fclose(file->stream);
        delete file;
    }
    Machine_Drop_Created_Files();
}

namespace {

// More than any menu needs: a file is read up to this size, as a DOS
// program reads what its memory holds.
constexpr std::size_t file_size_limit = std::size_t{32} << 20;
constexpr char dos_end_of_file = 0x1A;
constexpr unsigned char end_mark_byte = 0xFF;
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t byte_order_mark_length = 3;
// UTF-16 text is told by its byte-order mark or by the NULs between its
// characters, looked for at the start of the file.
constexpr std::size_t utf16_probe = 512;

// What a line of a file of host text has beside its program text.
constexpr std::uint8_t line_differs = 1;  // the host wrote characters beyond ASCII
constexpr std::uint8_t line_lost = 2;     // some of them have no byte of their own

// Reads up to `count` bytes onto the end of `bytes`; how many came (fewer
// at the end of the file), or -1 on an error.
long Read_More(int fd, std::size_t count, std::string* bytes) {
    std::size_t old = bytes->size();
    bytes->resize(old + count);
    std::size_t used = 0;
    while (used < count) {
        ssize_t got = read(fd, bytes->data() + old + used, count - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes->resize(old);
            return -1;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes->resize(old + used);
    return static_cast<long>(used);
}

// Reads the file in one piece when it is no larger than its size said, up
// to the limit.
bool Read_Whole(int fd, std::size_t size_hint, std::string* bytes) {
    bytes->clear();
    std::size_t want = std::min(size_hint + 1, file_size_limit);
    for (;;) {
        if (Read_More(fd, want - bytes->size(), bytes) < 0) return false;
        if (bytes->size() < want || want == file_size_limit) return true;
        want = std::min(want * 2 + 1, file_size_limit);
    }
}

bool Looks_Like_Utf16(const std::string& bytes) {
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return true;
    // Pairs of bytes of which exactly one is NUL: ASCII written in UTF-16.
    std::size_t pairs = std::min(bytes.size(), utf16_probe) / 2;
    std::size_t halves = 0;
    for (std::size_t i = 0; i < pairs; ++i) halves += (bytes[2 * i] == 0) != (bytes[2 * i + 1] == 0);
    return pairs >= 2 && halves * 4 >= pairs * 3;
}

// Whether the bytes up to the first FFh are UTF-8 (holding something beyond
// ASCII: the caller knows). What stands after an FFh (which reads as the
// end) does not decide.
bool Is_Host_Text(const std::string& bytes) {
    std::size_t end = bytes.find(static_cast<char>(end_mark_byte));
    if (end == std::string::npos) end = bytes.size();
    for (std::size_t i = 0; i < end;) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t character;
        int length = Utf8_Decode(bytes.data() + i, end - i, &character);
        if (length == 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The first byte beyond ASCII from `at` on, sixteen or eight at a time;
// the size when there is none.
std::size_t Next_Beyond_Ascii(std::string_view bytes, std::size_t at) {
#if defined(__SSE2__)
    constexpr std::size_t group = 16;
    for (; at + group <= bytes.size(); at += group)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at)))) break;
#endif
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    for (std::uint64_t word; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word & high_bits) break;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

bool Beyond_Ascii(std::string_view bytes) { return Next_Beyond_Ascii(bytes, 0) < bytes.size(); }

// The first byte beyond ASCII or Ctrl-Z from `at` on, sixteen at a time
// where the processor has it: a part read of a file of ASCII is looked at
// once for both.
std::size_t Next_Beyond_Ascii_Or_End(std::string_view bytes, std::size_t at) {
#if defined(__SSE2__)
    constexpr std::size_t group = 16;
    for (; at + group <= bytes.size(); at += group) {
        __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        int noted =
            _mm_movemask_epi8(part) | _mm_movemask_epi8(_mm_cmpeq_epi8(part, _mm_set1_epi8(dos_end_of_file)));
        if (noted) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(noted)));
    }
#endif
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80 && bytes[at] != dos_end_of_file)
        ++at;
    return at;
}

// The host text of a file as program text, line by line noting where the
// two differ. A byte that is no UTF-8 (after an FFh) stays as it is.
void Convert_Host_File(Dos_File* file) {
    const std::string& host = file->host;
    std::string& text = file->text;
    text.clear();
    text.reserve(host.size());
    std::size_t known_start = 0;  // a line begins here, and none between it and `searched`
    std::size_t searched = 0;
    for (std::size_t i = 0; i < host.size();) {
        std::size_t ascii_end = Next_Beyond_Ascii(host, i);
        text.append(host, i, ascii_end - i);
        i = ascii_end;
        if (i == host.size()) break;
        char32_t character;
        int length = Utf8_Decode(host.data() + i, host.size() - i, &character);
        if (length == 0) {
            // No UTF-8 (after an FFh): the byte as it is; an FFh ends its line.
            text.push_back(host[i]);
            if (static_cast<unsigned char>(host[i]) == end_mark_byte) known_start = searched = i + 1;
            ++i;
            continue;
        }
        bool lost = false;
        text.push_back(static_cast<char>(Host_Character_Byte(code_page, character, &lost)));
        const void* feed = memrchr(host.data() + searched, '\n', i - searched);
        if (feed) known_start = static_cast<std::size_t>(static_cast<const char*>(feed) - host.data()) + 1;
        searched = i;
        std::uint8_t kind = static_cast<std::uint8_t>(line_differs | (lost ? line_lost : 0));
        if (!file->differing_lines.empty() && file->differing_lines.back().start == known_start)
            file->differing_lines.back().kind |= kind;
        else
            file->differing_lines.push_back({known_start, kind});
        i += static_cast<std::size_t>(length);
    }
}

// Takes the bytes of a file as DOS text: up to the first Ctrl-Z, without
// CRs, as host text when it is UTF-8 and as bytes of the code page when not.
void Take_Text(Dos_File* file, std::string bytes) {
    std::size_t end = bytes.find(dos_end_of_file);
    if (end != std::string::npos) bytes.resize(end);
    bool beyond_ascii = Beyond_Ascii(bytes);
    if (beyond_ascii && Is_Host_Text(bytes)) {
        if (bytes.compare(0, byte_order_mark_length, byte_order_mark) == 0) bytes.erase(0, byte_order_mark_length);
        file->host = std::move(bytes);
        Convert_Host_File(file);
    } else {
        file->text = std::move(bytes);
    }
    // FFh is beyond ASCII: a file of ASCII holds none.
    file->holds_end_mark = beyond_ascii && file->text.find(static_cast<char>(end_mark_byte)) != std::string::npos;
}

// How much of a file of ASCII is held at a time while it is read: a few
// pages, for a page first touched costs as much as reading a dozen again,
// and the lines split from it as fast from a smaller window.
constexpr std::size_t stream_window = std::size_t{16} << 10;

void Stop_Reading(Dos_File* file) {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
    file->stream_left = 0;
}

// A file read on that turns out to hold a byte beyond ASCII is read whole
// after all, for the decision on UTF-8 needs all of it. What was taken of
// it so far was ASCII, which stands the same in either kind of text.
bool Take_Whole(Dos_File* file) {
    std::size_t taken = file->window_start + file->at;
    struct stat info {};
    std::string bytes;
    bool good = fstat(file->fd, &info) == 0 && lseek(file->fd, 0, SEEK_SET) == 0 &&
                Read_Whole(file->fd, static_cast<std::size_t>(info.st_size), &bytes);
    Stop_Reading(file);
    if (!good) return false;
    Take_Text(file, std::move(bytes));
    file->at = std::min(taken, file->text.size());
    if (!file->host.empty()) file->host_at = std::min(taken, file->host.size());
    return true;
}

// Takes the bytes of a file read on that have just come, from `from` on: a
// Ctrl-Z ends the text, a byte beyond ASCII before it has the file read
// whole, and the reading stops at the end of the file or the size limit.
bool Take_Read(Dos_File* file, std::size_t from, bool at_file_end) {
    std::string& text = file->text;
    std::size_t end = std::string::npos;
    std::size_t noted = Next_Beyond_Ascii_Or_End(text, from);
    if (noted < text.size()) {
        if (text[noted] != dos_end_of_file) return Take_Whole(file);
        end = noted;
    }
    if (end != std::string::npos) text.resize(end);
    if (end != std::string::npos || at_file_end || file->stream_left == 0) Stop_Reading(file);
    return true;
}

// The next bytes of a file read on, after the part not yet taken (the
// taken part goes). False when no more come.
bool Read_On_Bytes(Dos_File* file) {
    if (file->fd < 0) return false;
    std::string& text = file->text;
    text.erase(0, file->at);
    file->window_start += file->at;
    file->at = 0;
    std::size_t old = text.size();
    // The window is filled up to its size; only a line longer than half of
    // it makes it grow.
    std::size_t want = std::min(file->stream_left, old < stream_window / 2 ? stream_window - old : old);
    long got = Read_More(file->fd, want, &text);
    if (got <= 0) {
        Stop_Reading(file);
        return false;
    }
    file->stream_left -= static_cast<std::size_t>(got);
    return Take_Read(file, old, static_cast<std::size_t>(got) < want) && file->at < file->text.size();
}

// After the text changed: where its last whole line ends.
void Find_Lines_End(Dos_File* file) {
    const std::string& text = file->text;
    if (file->fd < 0 || !file->host.empty()) {
        file->lines_end = text.size();
        return;
    }
    const void* feed = memrchr(text.data() + file->at, '\n', text.size() - file->at);
    file->lines_end =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1 : file->at;
}

bool Read_On(Dos_File* file) {
    bool more = Read_On_Bytes(file);
    Find_Lines_End(file);
    return more;
}

// A reader's position in the window is where reading stands.
void Take_Window_Position(Dos_File* file) {
    if (file->window.at) file->at = static_cast<std::size_t>(file->window.at - file->text.data());
}

void Publish_Window(Dos_File* file) {
    if (!file->host.empty()) {
        file->window = {};
        return;
    }
    char* data = file->text.data();
    file->window = {data + file->at, data + std::max(file->lines_end, file->at), file->holds_end_mark};
}

void Note_Refused(const char* name, const char* why) {
    refusal_notes.append("vorlix: ").append(name).append(": ").append(why).append("\n");
}


bool Ends_Line(char c, bool marks) { return c == '\n' || (marks && c == static_cast<char>(end_mark_byte)); }

// The first line feed, CR or (where the text holds any) FFh from `at` on,
// sixteen or eight bytes at a time; the size when there is none.
std::size_t Next_Stop(const char* text, std::size_t at, std::size_t size, bool marks) {
#if defined(__SSE2__)
    constexpr std::size_t group = 16;
    for (; at + group <= size; at += group) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        if (marks)
            found =
                _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(end_mark_byte))));
        if (int bits = _mm_movemask_epi8(found))
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(bits)));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t word; at + sizeof word <= size; at += sizeof word) {
            std::memcpy(&word, text + at, sizeof word);
            std::uint64_t found = Platform_Word_Holds(word, '\n') | Platform_Word_Holds(word, '\r') |
                                  (marks ? Platform_Word_Holds(word, end_mark_byte) : 0);
            if (found) return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
        }
    }
    while (at < size && !Ends_Line(text[at], marks) && text[at] != '\r') ++at;
    return at;
}

// One line of a text from `from`: its bytes without CRs (most often none,
// or those right before its end; a line with one inside is copied without
// them), and where its end stands (its line feed, an FFh, or the end).
struct Line_Piece {
    const char* text;
    std::size_t length;
    std::size_t end;
    bool by_mark;
};

Line_Piece Next_Line(const std::string& text, std::size_t from, bool marks, std::string* scratch) {
    const std::size_t size = text.size();
    std::size_t stop = Next_Stop(text.data(), from, size, marks);
    std::size_t end = stop;
    while (end < size && text[end] == '\r') ++end;
    if (end < size && !Ends_Line(text[end], marks)) {
        // A CR inside the line.
        while (end < size && !Ends_Line(text[end], marks)) ++end;
        scratch->assign(text, from, end - from);
        std::erase(*scratch, '\r');
        return {scratch->data(), scratch->size(), end, end < size && text[end] != '\n'};
    }
    return {text.data() + from, stop - from, end, end < size && text[end] != '\n'};
}

}  // namespace

Dos_File* Platform_Open_Read(const char* name) {
    if (!name || !*name) return nullptr;
    struct stat info {};
    int fd = Posix_Open_Regular(name, &info);
    if (fd < 0) return nullptr;
    // A file is read on as its lines are taken while it holds ASCII alone.
    // The first part is no larger than the file says it is (and one byte
    // more, to see its end), so that a small file takes little room.
    std::string bytes;
    std::size_t first_part = std::min(stream_window, static_cast<std::size_t>(info.st_size) + 1);
    bool good = Read_More(fd, first_part, &bytes) >= 0;
    if (!good || Looks_Like_Utf16(bytes)) {
        close(fd);
        if (good) Note_Refused(name, "UTF-16 text; save it as UTF-8");
        return nullptr;
    }
    auto* file = new Dos_File{};
    file->name = name;
    file->identity = (static_cast<std::uint64_t>(info.st_dev) << 40) ^ static_cast<std::uint64_t>(info.st_ino);
    file->others_may_read = (info.st_mode & S_IROTH) != 0;
    bool at_file_end = bytes.size() < first_part;
    file->stream_left = file_size_limit - bytes.size();
    file->text = std::move(bytes);
    file->fd = fd;
    if (!Take_Read(file, 0, at_file_end)) {
        delete file;
        return nullptr;
    }
    Find_Lines_End(file);
    Publish_Window(file);
    return Opened(file);
}

Dos_File* Platform_Open_Beside(const char* name, const char* neighbour) {
    if (!name || !*name || name[0] == '/' || !neighbour) return nullptr;
    const char* slash = std::strrchr(neighbour, '/');
    if (!slash) return nullptr;
    std::string path(neighbour, static_cast<std::size_t>(slash + 1 - neighbour));
    path += name;
    return Platform_Open_Read(path.c_str());
}

const char* Platform_File_Name(Dos_File* file) { return file ? file->name.c_str() : nullptr; }

Dos_File* Platform_Create(const char* name) {
    if (!name || !*name) return nullptr;
    std::string temp_name = std::string(name) + ".XXXXXX";
    int fd = mkstemp(temp_name.data());
    if (fd < 0) return nullptr;
    fchmod(fd, 0644 & ~[] {
        mode_t mask = umask(0);
        umask(mask);
        return mask;
    }());
    std::FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        unlink(temp_name.c_str());
        return nullptr;
    }
    Remember_Created(temp_name);
    auto* file = new Dos_File{};
    file->stream = stream;
    file->name = name;
    file->temp_name = temp_name;
    return Opened(file);
}

namespace {

int Read_Char(Dos_File* file) {
    file->lines_in_step = false;
    for (;;) {
        while (file->at < file->text.size() && file->text[file->at] == '\r') ++file->at;
        if (file->at < file->text.size()) return static_cast<unsigned char>(file->text[file->at++]);
        if (!Read_On(file)) return -1;
    }
}

bool Read_Line(Dos_File* file, Text_Line* line) {
    if (file->at >= file->text.size() && !Read_On(file)) return false;
    Line_Piece piece = Next_Line(file->text, file->at, file->holds_end_mark, &file->scratch);
    // A line that runs on past the bytes read so far is taken again with more.
    while (piece.end == file->text.size() && Read_On(file))
        piece = Next_Line(file->text, file->at, file->holds_end_mark, &file->scratch);
    *line = Text_Line{piece.text, piece.length, nullptr, 0, false, piece.by_mark};
    file->at = piece.end + (piece.end < file->text.size() ? 1 : 0);
    if (!file->host.empty() && file->lines_in_step && file->host_at < file->host.size()) {
        const std::vector<Differing_Line>& differing = file->differing_lines;
        while (file->next_differing < differing.size() && differing[file->next_differing].start < file->host_at)
            ++file->next_differing;
        bool differs = file->next_differing < differing.size() && differing[file->next_differing].start == file->host_at;
        std::uint8_t kind = differs ? differing[file->next_differing].kind : 0;
        Line_Piece host = Next_Line(file->host, file->host_at, true, &file->host_scratch);
        if (kind & line_differs) {
            line->host = host.text;
            line->host_length = host.length;
            line->lost = (kind & line_lost) != 0;
        }
        file->host_at = host.end + (host.end < file->host.size() ? 1 : 0);
    }
    return true;
}

}  // namespace

int Platform_Read_Char(Dos_File* file) {
    if (!file || file->writing()) return -1;
    Take_Window_Position(file);
    int c = Read_Char(file);
    Publish_Window(file);
    return c;
}

bool Platform_Read_Line(Dos_File* file, Text_Line* line) {
    if (!file || file->writing()) return false;
    Take_Window_Position(file);
    bool read = Read_Line(file, line);
    Publish_Window(file);
    return read;
}

Line_Window* Platform_Line_Window(Dos_File* file) {
    if (!file || file->writing() || !file->host.empty()) return nullptr;
    return &file->window;
}

Line_Window* Platform_Fill_Line_Window(Dos_File* file) {
    if (!file || file->writing()) return nullptr;
    Take_Window_Position(file);
    while (file->host.empty() && file->at == file->lines_end && Read_On(file)) {
    }
    Publish_Window(file);
    if (!file->host.empty() || file->window.at == file->window.end) return nullptr;
    return &file->window;
}

void Platform_Write(Dos_File* file, const char* bytes, std::size_t count) {
    if (!file || !file->writing()) return;
    bool convert = machine_host_utf8 && !file->as_host;
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\n' && std::putc('\r', file->stream) == EOF) file->failed = true;
        if (convert && byte >= 0x80) {
            char glyph[4];
            auto length = static_cast<std::size_t>(Code_Page_Utf8(code_page, byte, glyph));
            if (std::fwrite(glyph, 1, length, file->stream) != length) file->failed = true;
        } else if (std::putc(byte, file->stream) == EOF) {
            file->failed = true;
        }
    }
}

void Platform_Write_As_Host(Dos_File* file, bool as_host) {
    if (file) file->as_host = as_host;
}

bool Platform_Close(Dos_File* file) {
    if (!file) return false;
    Closed(file);
    Stop_Reading(file);
    bool good = true;
    if (file->writing()) {
        // No fsync: the rename alone makes the file appear whole, and the
        // launcher reads it a moment later from its own directory; after a
        // power loss there is no launcher left to read it.
        good = !file->failed && std::fflush(file->stream) == 0;
        good = std::fclose(file->stream) == 0 && good;
        good = good && std::rename(file->temp_name.c_str(), file->name.c_str()) == 0;
        if (!good) unlink(file->temp_name.c_str());
        Forget_Created(file->temp_name);
    }
    delete file;
    return good;
}

void Platform_Delete(const char* name) {
    if (name && *name) unlink(name);
}

std::uint64_t Platform_File_Identity(Dos_File* file) { return file && !file->writing() ? file->identity : 0; }

bool Platform_Others_May_Read(Dos_File* file) { return file && !file->writing() && file->others_may_read; }
