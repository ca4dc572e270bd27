// quellin-sample: writes a folder of realistic call recordings for trying the
// viewer and for benchmarks. The same seed and "now" give the same folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio_file.hpp"
#include "call_text.hpp"
#include "options.hpp"
#include "platform/local_time.hpp"
#include "random.hpp"

namespace {

using namespace quellin::sample;

constexpr std::int64_t daySeconds = 24 * 60 * 60;

// The widest step back from now that stays within today: at 10:30:05 it is 37805. Without a local
// time it is 0, and such a call starts right now.
std::int64_t secondsSinceLocalMidnight(std::int64_t now) {
    const auto local = quellin::platform::toLocalTime(now);
    if (!local) return 0;
    return local->hour * 3600 + local->minute * 60 + local->second;
}

// Zero padding makes the names sort in index order. The width is at least 4 and grows with the
// count: file 7 of 40 is rec-0007, file 7 of 12000 is rec-00007.
std::string fileName(int index, int count, const char* extension) {
    const int width = std::max<int>(4, static_cast<int>(std::to_string(count).size()));
    std::string digits = std::to_string(index);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return "rec-" + digits + "." + extension;
}

struct SampleFile {
    std::string name;
    std::string bytes;
};

quellin::Result<SampleFile> makeFile(const Options& options, int index, std::int64_t now) {
    // Each file has its own generator, so its content does not hang on the files made before it.
    // The multiplication keeps seeds apart: with a plain sum, seed 1 with index 2 would equal seed
    // 2 with index 1.
    Random random(options.seed * 0x100000001B3ULL + static_cast<std::uint64_t>(index));
    const bool unusable = index % 20 == 7;  // about one file in twenty yields no record
    const bool padded = options.fileBytes.has_value();
    // Playable MP3 needs real frames; the silent ones are fine but dull, so few.
    const bool chosenCodings = !options.codings.empty();
    // Indexes start at 1, so the subtraction gives file 1 the first coding. With three codings,
    // files 1 to 4 take entries 0, 1, 2 and 0.
    const SampleCoding coding =
        chosenCodings ? options.codings[static_cast<std::size_t>(index - 1) % options.codings.size()] : SampleCoding::Pcm16;
    // About one in twenty is listed but does not play: the player's error path.
    Playability playability = Playability::Plays;
    // The two kinds alternate: 13 gets the unsupported codec, 33 is truncated, 53 is unsupported
    // again.
    if (!padded && index % 20 == 13) playability = (index / 20) % 2 == 0 ? Playability::UnsupportedCodec
                                                                            : Playability::Truncated;
    // Decides the extension, so it must agree with the branch that makes the bytes below. A file
    // meant not to play comes from makeWav and stays "wav" even when its turn falls on MP3.
    const bool mp3 = chosenCodings ? coding == SampleCoding::Mp3 && playability == Playability::Plays
                                   : !padded && index % 10 == 4;

    CallText text;
    if (unusable) {
        text = describeUnusable(random);
    } else {
        // A sixth of the calls fall on today, the rest over the last 60 days.
        const std::int64_t back = index % 6 == 1
                                      ? random.between(0, secondsSinceLocalMidnight(now))
                                      : random.between(0, 60 * daySeconds);
        TagPlacement placement = TagPlacement::AfterAudio;
        // Only padded files vary the placement: of the 100 rolls, 25 put the tags first, 15 drop
        // them and 60 leave them behind the audio.
        if (padded) {
            const auto roll = random.between(0, 99);
            if (roll < 25) placement = TagPlacement::BeforeAudio;
            else if (roll < 40) placement = TagPlacement::None;
        }
        CallShape shape = CallShape::Complete;
        if (index % 20 == 3) shape = CallShape::TransferredCall;
        else if (index % 20 == 17) shape = CallShape::EventsOnly;
        text = describeCall(random, now - back, placement, shape);
    }

    AudioShape audio;
    // An unusable text reports 0 seconds, hence the 20. An explicit --seconds 0 still wins,
    // because value_or tests for presence and not for zero.
    audio.seconds = options.seconds.value_or(unusable ? 20 : text.seconds);
    audio.padToBytes = options.fileBytes.value_or(0);
    const std::string name = fileName(index, options.count, mp3 ? "mp3" : "wav");
    // parseOptions refuses RandomBytes without a file size, which is what allows the dereference.
    if (options.filler == Filler::RandomBytes) return SampleFile{name, makeRandomBytes(random, *options.fileBytes, text)};
    // The recordings meant not to play stay as they were, whatever the codings.
    if (chosenCodings && playability == Playability::Plays) {
        auto coded = makeCodedRecording(random, audio, text, coding);
        if (!coded) return std::unexpected(coded.error());
        return SampleFile{name, std::move(*coded)};
    }
    if (mp3 && !chosenCodings) return SampleFile{name, makeMp3(audio, text)};
    return SampleFile{name, makeWav(random, audio, text, playability)};
}

}  // namespace

// Exits with 2 for a bad command line and 1 when a folder or recording cannot be made. The first
// failure ends the run, and recordings already written stay in the folder.
int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "%s\n%s\n", options.error().message.c_str(), usage);
        return 2;
    }
    if (options->help) {
        std::printf("%s\n", usage);
        return 0;
    }
    // Read once, so that all files of a run share the same "now".
    const std::int64_t now = options->now.value_or(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());

    const std::filesystem::path folder = options->folder;
    std::error_code error;
    // A folder that already exists is no error, so a run can be repeated into it.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }
    for (int index = 1; index <= options->count; ++index) {
        const auto made = makeFile(*options, index, now);
        if (!made) {
            std::fprintf(stderr, "%s\n", made.error().message.c_str());
            return 1;
        }
        const SampleFile& file = *made;
        // Binary mode keeps line ends and audio bytes from being translated on Windows. Files of
        // the same name are replaced; others in the folder are left alone.
        std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // A failed open is caught here too, since the stream then stays in its failed state
        // through the write.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / file.name).string().c_str());
            return 1;
        }
    }
    std::printf("wrote %d recordings to %s\n", options->count, folder.string().c_str());
    return 0;
}
