#pragma once
// The log line of a list entry that failed to build from its text and is
// left out: "exception=<error>, for arguments="<entry>"", at threshold 0, under
// the enclosing function. Both texts come from outside, so they are made fit
// for one log line first.

#include <string>

#include "data/TextForm.h"
#include "dll/DebugLog.h"

#define VM_LOG_SKIPPED_ENTRY(vm_error_, vm_entry_)                                         \
  VM_LOG(0, "exception=" << ::velmora::utils::textForLog(std::string((vm_error_).what())) \
                         << ", for arguments=\"" << ::velmora::utils::textForLog(vm_entry_) \
                         << "\"")
