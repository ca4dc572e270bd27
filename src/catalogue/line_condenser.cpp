#include "catalogue/line_condenser.hpp"

#include "catalogue/kv_record.hpp"

namespace quellin {
namespace {

bool isReadKey(std::string_view key) {
    return key == "Card" || key == "Channel" || key == "ServerName" || key == "NumberType" || key == "Value" ||
           key == "Color";
}

}  // namespace

void LineCondenser::add(std::string_view piece) {
    for (const char byte : piece) take(byte);
}

std::string LineCondenser::finish() {
    endField();
    // "-" is neither a time nor a kind.
    std::string line = timeTooLong_ ? std::string("-") : time_;
    line += '|';
    line += kindTooLong_ ? std::string("-") : kind_;
    for (const auto& [key, value] : values_) line.append("|").append(key).append(":").append(value);
    return line;
}

void LineCondenser::take(char byte) {
    if (byte == '|') {
        endField();
        return;
    }
    switch (part_) {
        case Part::Time:
            if (time_.size() < timeFieldBytes) time_ += byte;
            else timeTooLong_ = true;
            break;
        case Part::Kind:
            if (kind_.size() < kindBytes) kind_ += byte;
            else kindTooLong_ = true;
            break;
        case Part::Key:
            if (byte == ':') {
                part_ = isReadKey(key_) ? Part::Value : Part::Skip;
                value_.clear();
                more_ = false;
            } else if (key_.size() < kindBytes) {
                key_ += byte;
            } else {
                part_ = Part::Skip;  // too long for a key the walk reads
            }
            break;
        case Part::Value:
            // As parseKV cleans: printable ASCII only, no leading spaces.
            if (byte < 32 || byte > 126 || (byte == ' ' && value_.empty())) break;
            if (value_.size() < maxValueBytes) value_ += byte;
            else if (byte != ' ') more_ = true;
            break;
        case Part::Skip:
            break;
    }
}

void LineCondenser::endField() {
    // A printable byte past the cut keeps parseKV from trimming the cut value.
    if (part_ == Part::Value) values_[key_] = value_ + (more_ ? "x" : "");
    part_ = part_ == Part::Time ? Part::Kind : Part::Key;
    key_.clear();
}

}  // namespace quellin
