#pragma once
// Everything of the text form at once, for code written before it was split
// by role; new code includes what it uses: data/TextEscape.h (tokenizer,
// escaping, range check), data/ClassicNumbers.h, data/OptionSet.h (option
// sets and parsing), data/TextBuilder.h, data/RecordText.h (record text).
// `text::Fields` is the former name of `text::RecordText`.

#include "data/ClassicNumbers.h"
#include "data/OptionSet.h"
#include "data/RecordText.h"
#include "data/TextBuilder.h"
#include "data/TextEscape.h"

namespace velmora::text {

template <class R>
using Fields = RecordText<R>;

}  // namespace velmora::text
