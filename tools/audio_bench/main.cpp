// quellin-audio-bench FILE...: for each recording, the time to open it and
// give the converted WAV's first 64 KiB, to give 64 KiB at five sixths of its
// length (a seek to minute 50 of an hour), to convert it whole, and to
// compute 1,000 waveform peaks on two threads; one line each, for
// bench/audio.sh.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/converted_wav.hpp"
#include "audio/recording_decoder.hpp"
#include "audio/waveform_peaks.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quellin::audio;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The machine is shared: processor time is the steadier measure.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Processor milliseconds to open the file and read `bytes` at `fraction` of the converted length.
double readAt(const std::string& path, double fraction, std::size_t bytes) {
    const double start = cpuMs();
    auto opened = openRecording(path);
    if (!opened) return -1;
    ConvertedReader reader(std::move(opened->decoder));
    std::vector<char> buffer(bytes);
    const auto offset = static_cast<std::uint64_t>(fraction * static_cast<double>(reader.layout().totalBytes()));
    if (!reader.readAt(offset, buffer)) return -1;
    return cpuMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        auto opened = openRecording(path);
        if (!opened) {
            std::printf("%s error %s\n", path.c_str(), opened.error().message.c_str());
            continue;
        }
        std::string coding = codingName(opened->format);
        std::replace(coding.begin(), coding.end(), ' ', '_');  // one field per measure
        ConvertedReader reader(std::move(opened->decoder));
        const double seconds = static_cast<double>(reader.layout().frames) / reader.layout().sampleRate;
        const long before = peakKiB();

        const double firstByte = readAt(path, 0.0, 64 * 1024);
        const double seek = readAt(path, 5.0 / 6.0, 64 * 1024);

        auto start = Clock::now();
        double cpuStart = cpuMs();
        std::vector<char> buffer(64 * 1024);
        std::uint64_t offset = 0;
        for (;;) {
            auto got = reader.readAt(offset, buffer);
            if (!got || *got == 0) break;
            offset += *got;
        }
        const double convert = since(start);
        const double convertCpu = cpuMs() - cpuStart;

        // On two cores, as the server computes it.
        cpuStart = cpuMs();
        start = Clock::now();
        const auto peaks = computeRecordingWaveform(path, 1000, 2);
        const double peaksMs = cpuMs() - cpuStart;
        const double peaksWall = since(start);

        std::printf("%s coding=%s seconds=%.0f first_byte_cpu_ms=%.2f seek_cpu_ms=%.2f convert_ms=%.1f "
                    "convert_cpu_ms=%.1f times_real_time=%.0f peaks_cpu_ms=%.1f peaks_wall_ms=%.1f bytes=%llu peak_rss_growth_kib=%ld%s\n",
                    path.c_str(), coding.c_str(), seconds, firstByte, seek, convert, convertCpu,
                    seconds * 1000 / convertCpu, peaksMs, peaksWall,
                    static_cast<unsigned long long>(offset), peakKiB() - before, peaks ? "" : " peaks_failed");
    }
    return 0;
}
