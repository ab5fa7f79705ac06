// The floor of scripts/bench-icons (a measuring helper, not part of the product): reads every
// picture file of one icon cache folder, base64-encodes it and writes the launcher list's JSON
// shape (thirteen texts per item, the picture as a data URI) to a file, the way a plain program
// would. Built with mingw and run in the benchmark's Wine prefix, so file opens cost what they
// cost the launcher there.
//
//   bench-icons-floor.exe <icon folder> <output file> <repeats>
//
// Prints one line per run, "floor_ms=<milliseconds> items=<count> bytes=<answer size>".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, const unsigned char* bytes, std::size_t size) {
    std::size_t at = out.size();
    out.resize(at + (size + 2) / 3 * 4);
    char* o = out.data() + at;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *o++ = kAlphabet[(n >> 18) & 63];
        *o++ = kAlphabet[(n >> 12) & 63];
        *o++ = kAlphabet[(n >> 6) & 63];
        *o++ = kAlphabet[n & 63];
    }
    if (size - i == 1) {
        const unsigned n = bytes[i] << 16;
        *o++ = kAlphabet[(n >> 18) & 63];
        *o++ = kAlphabet[(n >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (size - i == 2) {
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        *o++ = kAlphabet[(n >> 18) & 63];
        *o++ = kAlphabet[(n >> 12) & 63];
        *o++ = kAlphabet[(n >> 6) & 63];
        *o++ = '=';
    }
}

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool ReadWhole(const std::wstring& path, std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != 0;
        bytes.resize(read);
    }
    CloseHandle(file);
    return ok;
}

void Field(std::string& out, const char* key, const std::string& value, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += key;
    out += "\":\"";
    out += value;
    out += '"';
}

// One run: the whole answer in memory, then written in one go.
std::size_t RunOnce(const std::wstring& folder, const std::wstring& output, std::size_t& items) {
    std::string json = "[";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + L"\\*.img").c_str(), &found);
    std::vector<unsigned char> bytes;
    items = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (!ReadWhole(folder + L"\\" + name, bytes)) continue;
            const std::string key = Utf8(name.substr(0, name.size() - 4));
            if (items > 0) json += ',';
            json += '{';
            Field(json, "id", key, true);
            Field(json, "name", "item " + key.substr(0, 8));
            Field(json, "path", "C:\\\\users\\\\bench\\\\icon-library-entries\\\\" + key + ".lnk");
            Field(json, "target_path", "C:\\\\bench-icons\\\\targets\\\\" + key + ".txt");
            Field(json, "launch_arguments", "");
            Field(json, "working_directory", "");
            Field(json, "custom_icon_path", "");
            json += ",\"icon_base64\":\"data:image/png;base64,";
            AppendBase64(json, bytes.data(), bytes.size());
            json += '"';
            Field(json, "icon_source", "target");
            Field(json, "icon_color", "none");
            Field(json, "icon_text", "");
            Field(json, "item_type", "shortcut");
            Field(json, "origin", "import");
            json += '}';
            ++items;
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    json += ']';
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(out, json.data(), static_cast<DWORD>(json.size()), &written, nullptr);
        CloseHandle(out);
    }
    return json.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-icons-floor <icon folder> <output file> <repeats>\n");
        return 2;
    }
    const int repeats = std::max(1, _wtoi(argv[3]));
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    for (int run = 0; run < repeats; ++run) {
        LARGE_INTEGER start{};
        LARGE_INTEGER end{};
        std::size_t items = 0;
        QueryPerformanceCounter(&start);
        const std::size_t bytes = RunOnce(argv[1], argv[2], items);
        QueryPerformanceCounter(&end);
        const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
        std::printf("floor_ms=%.3f items=%zu bytes=%zu\n", ms, items, bytes);
    }
    return 0;
}
