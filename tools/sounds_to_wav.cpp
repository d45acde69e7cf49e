// sounds_to_wav: writes every synthesised clip to FOLDER/<name>.wav (16-bit mono), so a
// person can listen to them and sox can measure them:
//   sounds_to_wav out/ && sox out/bang1.wav -n stats && sox out/bang1.wav -n spectrogram -o bang1.png
// Exit code 0 when every clip was written, 1 on a write error, 2 on a wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "effects/FireworkSounds.h"
#include "engine/assets/SoundSynth.h"
#include "engine/assets/Wav.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "sounds_to_wav: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    registerFireworkSounds();
    int failures = 0;
    for (const std::string& name : eng::soundNames()) {
        eng::ClipPtr clip = eng::synthesizeSound(name);
        const std::string path = (dir / (name + ".wav")).string();
        std::string error;
        if (!clip || !eng::writeWav(path, clip->samples.data(), clip->samples.size(), 1, clip->sampleRate, &error)) {
            std::fprintf(stderr, "sounds_to_wav: %s: %s\n", name.c_str(), clip ? error.c_str() : "not synthesised");
            ++failures;
            continue;
        }
        std::printf("%s  %.2f s\n", path.c_str(), clip->length());
    }
    return failures ? 1 : 0;
}
