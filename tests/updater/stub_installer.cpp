// A stand-in installer for the update tests: writes its arguments, one a line, to the file
// that PINNACOVE_STUB_INSTALLER_MARKER names, and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* marker = std::getenv("PINNACOVE_STUB_INSTALLER_MARKER");
    if (!marker) return 2;
    std::FILE* out = std::fopen(marker, "wb");
    if (!out) return 3;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
