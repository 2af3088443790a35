// Reports where the program finds itself: writes vq::GetProgramFilePath() to
// the file named by the first argument. Tests copy it into folders with long
// paths to see the whole path come back.
#include <cstdio>
#include <string>

#include "system/IniAccess.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string path = vq::GetProgramFilePath();
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 3;
    const bool written = std::fwrite(path.data(), 1, path.size(), file) == path.size();
    return std::fclose(file) == 0 && written ? 0 : 4;
}
