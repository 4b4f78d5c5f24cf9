#pragma once
// What a record header needs to declare its text faces (the option
// description it hands out, its record text) without pulling in the option
// library; the record's .cpp includes data/RecordText.h.

namespace boost::program_options {
class options_description;
}  // namespace boost::program_options

namespace velmora::text {
template <class R>
class RecordText;
}  // namespace velmora::text
