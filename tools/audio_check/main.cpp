// quellin-audio-check [--samples SUFFIX] FILE...: decodes each recording
// with this system's decoder and prints its coding, frame count and a hash of
// the decoded samples, and whether 1,000 frames read after a seek to a third
// of the way in equal the same frames of the whole decode. Lets the Windows
// build be compared with the POSIX one on the same files (under Wine). With
// --samples, each decode's samples (16-bit little-endian, interleaved) are
// also written to the file's name followed by SUFFIX, for the codings whose
// decoders differ by rounding and so must be compared by closeness.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio/recording_decoder.hpp"

using namespace quellin::audio;

int main(int argc, char** argv) {
    int failures = 0;
    int first = 1;
    std::string samplesSuffix;
    if (argc > 2 && std::string(argv[1]) == "--samples") {
        samplesSuffix = argv[2];
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        auto whole = openRecording(path);
        if (!whole) {
            std::printf("%s error: %s\n", path.c_str(), whole.error().message.c_str());
            ++failures;
            continue;
        }
        const auto shape = whole->decoder.shape();
        const auto channels = static_cast<std::size_t>(shape.channels);
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> buffer(4096 * channels);
        bool decodeFailed = false;
        for (;;) {
            auto got = whole->decoder.read(buffer);
            if (!got) {
                std::printf("%s error: %s\n", path.c_str(), got.error().message.c_str());
                decodeFailed = true;
                break;
            }
            if (*got == 0) break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got * channels));
        }
        if (decodeFailed) {
            ++failures;
            continue;
        }
        if (!samplesSuffix.empty()) {
            std::ofstream out(path + samplesSuffix, std::ios::binary);
            for (const std::int16_t s : all) {
                const char bytes[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
                out.write(bytes, 2);
            }
            if (!out) {
                std::printf("%s error: cannot write %s%s\n", path.c_str(), path.c_str(), samplesSuffix.c_str());
                ++failures;
                continue;
            }
        }
        std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a over the samples' bytes
        for (const std::int16_t s : all) {
            for (int b = 0; b < 2; ++b) {
                hash ^= static_cast<std::uint16_t>(s) >> (8 * b) & 0xFF;
                hash *= 1099511628211ULL;
            }
        }
        const std::uint64_t decoded = all.size() / channels;
        const std::uint64_t from = decoded / 3 + 17;
        bool seekMatches = false;
        auto seeking = openRecording(path);
        if (seeking && seeking->decoder.seek(from)) {
            std::vector<std::int16_t> part(1000 * channels);
            auto got = seeking->decoder.read(part);
            const std::size_t expected = static_cast<std::size_t>(std::min<std::uint64_t>(1000, decoded - from));
            seekMatches = got && *got == expected &&
                          std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(expected * channels),
                                     all.begin() + static_cast<std::ptrdiff_t>(from * channels));
        }
        std::printf("%s coding=%s rate=%d channels=%d frames=%llu decoded=%llu hash=%016llx seek=%s\n", path.c_str(),
                    codingName(whole->format).c_str(), shape.sampleRate, shape.channels,
                    static_cast<unsigned long long>(shape.frames), static_cast<unsigned long long>(decoded),
                    static_cast<unsigned long long>(hash), seekMatches ? "same" : "differs");
        if (!seekMatches) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
