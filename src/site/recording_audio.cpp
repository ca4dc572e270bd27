/*
 * Finds a recording's audio format, from its record or from the file's first bytes, and tries
 * whether the decoder opens it.
 */
#include "site/recording_audio.hpp"

#include <vector>

#include "audio/format_reader.hpp"
#include "audio/packed_format.hpp"
#include "audio/recording_decoder.hpp"
#include "platform/file_reader.hpp"

namespace quellin::site {

std::optional<audio::AudioFormat> audioFormatOf(const OpenedFile& opened) {
    auto file = platform::FileReader::open(opened.name);
    if (!file) return std::nullopt;
    std::vector<unsigned char> head(audio::formatHeadBytes);
    auto got = file->readAt(0, std::span<char>(reinterpret_cast<char*>(head.data()), head.size()));
    if (!got) return std::nullopt;
    // A file shorter than the head fills only part of the buffer; the zeros after it must not be
    // read as header bytes.
    head.resize(*got);
    auto format = audio::readAudioFormat(opened.name, head, file->size());
    if (!format) return std::nullopt;
    return *format;
}

std::optional<audio::AudioFormat> audioFormatOf(const OpenedFile& opened, const RecordView& listed) {
    // Both must match, since a file can be rewritten at the same length. The file is then not
    // opened again.
    if (opened.file.size() == listed.Size && opened.file.modifiedSeconds() == listed.audio.modifiedSeconds)
        return audio::unpackFormat(listed.audio.format);
    return audioFormatOf(opened);
}

bool decoderTakes(const OpenedFile& opened) {
    return audio::openRecording(opened.name).has_value();
}

}  // namespace quellin::site
