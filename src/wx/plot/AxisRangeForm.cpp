/*
 * Turns the two rows of an axis range into stored locks and values, with Fill writing the texts
 * that Read later compares against to tell untouched fields from edited ones.
 */
#include "wx/plot/AxisRangeForm.h"

#include <utility>

wxString AxisRangeForm::Format(double value) { return wxString::FromCDouble(value, 2); }

void AxisRangeForm::Fill(bool minLocked, double min, bool maxLocked, double max) {
  minLocked_ = minLocked;
  min_ = min;
  maxLocked_ = maxLocked;
  max_ = max;
  minText_ = Format(min);
  maxText_ = Format(max);
}

bool AxisRangeForm::Read(const Row& row, const wxString& written, double stored, double& value) {
  if (row.text == written) {
    value = stored;
    return true;
  }
  return row.text.ToCDouble(&value);
}

AxisRangeForm::Outcome AxisRangeForm::Apply(const Row& minRow, const Row& maxRow) {
  Outcome out;
  minLocked_ = minRow.locked;
  maxLocked_ = maxRow.locked;
  double min = 0, max = 0;
  if (minLocked_) out.minBad = !Read(minRow, minText_, min_, min);
  if (maxLocked_) out.maxBad = !Read(maxRow, maxText_, max_, max);
  out.minText = minRow.text;
  out.maxText = maxRow.text;
  if (out.minBad || out.maxBad) return out;
  if (minLocked_) {
    if (maxLocked_) {
      // Equal ends are moved apart so the range keeps a width: 5 and 5 become 4.99 and 5.01.
      if (min == max) {
        min -= 0.01;
        max += 0.01;
      } else if (min > max) {
        std::swap(min, max);
      }
    }
    // The written text is remembered with the value, so the next Apply recognises an untouched
    // field.
    min_ = min;
    minText_ = out.minText = Format(min);
  }
  if (maxLocked_) {
    max_ = max;
    maxText_ = out.maxText = Format(max);
  }
  out.applied = true;
  return out;
}
