#pragma once
// The three text faces that every settings record shares: the constructor
// from text, the static option description and ToString, all driven by the
// record's text::Fields. Parser errors are logged at `threshold` under the
// constructor's name and thrown as "<Record> exception: <reason>"; errors of
// nested records come from their own constructors, after the outer parse.
//
// Include only from the records' .cpp files.

#include <boost/program_options/options_description.hpp>

#include "data/TextForm.h"

// The constructor from text alone (fields that do not travel as text keep
// their member initialisers).
#define VM_SETTINGS_TEXT_CONSTRUCTOR(Record, fieldsFn, threshold)                               \
  Record::Record(const std::wstring& vm_record_text_) {                                         \
    const auto parsed = ::velmora::text::ParseRecord(vm_record_text_, fieldsFn().Description(), \
                                                     #Record " exception: ", (threshold));      \
    fieldsFn().Read(parsed, *this);                                                             \
  }

// GetOptionDescription and ToString.
#define VM_SETTINGS_DESCRIPTION_AND_TEXT(Record, fieldsFn)                            \
  const boost::program_options::options_description& Record::GetOptionDescription() { \
    return fieldsFn().Description();                                                  \
  }                                                                                   \
  const std::wstring Record::ToString() const {                                       \
    ::velmora::text::TextBuilder b(L## #Record);                                      \
    fieldsFn().Write(b, *this);                                                       \
    return b.Str();                                                                   \
  }

#define VM_SETTINGS_TEXT_FACES(Record, fieldsFn, threshold) \
  VM_SETTINGS_TEXT_CONSTRUCTOR(Record, fieldsFn, threshold) \
  VM_SETTINGS_DESCRIPTION_AND_TEXT(Record, fieldsFn)
