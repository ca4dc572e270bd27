#pragma once
// The record list in columns, as the page fetches it: one array per member
// instead of one object per record, so tens of thousands of records travel
// and parse as a few long arrays, and a text that many records share (a
// date, a channel, a direction) is written once.
//
//   {"version":V,"count":N,"Timestamp":[...],"Date":COLUMN,...,"Duration":[...]}
//
// Numbers are plain arrays. A text COLUMN is either a plain array of strings
// or, where values repeat, {"values":[distinct texts],"at":[index per record]}.
// Members are in the order of a record's JSON object. A record's object
// leaves out CallerNumber, CalledNumber and CallType when empty and Duration
// when 0; the columns hold "" and 0 for those, and the page leaves them out
// again, so it rebuilds exactly the objects of the record JSON.
#include <cstdint>
#include <span>
#include <string>

#include "catalogue/record_list.hpp"

namespace quellin {

std::string encodeRecordColumns(const RecordList& records, std::uint64_t version);

}  // namespace quellin
