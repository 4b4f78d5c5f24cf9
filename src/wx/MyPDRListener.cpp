#include "wx/MyPDRListener.h"

#include <utility>

MyPDRListener::MyPDRListener(PdrStepTarget* target, Poster poster)
    : target_(target), poster_(std::move(poster)) {}

void MyPDRListener::StepDetected(const std::wstring& source, uint32_t node,
                                 const std::shared_ptr<velmora::pdr::PDRStep>& step) const {
  // The step record is shared, not copied: the target stores its own copy.
  poster_([target = target_, source = std::wstring(source), node, step] {
    target->OnPDRStep(wxString(source), node, step);
  });
}
