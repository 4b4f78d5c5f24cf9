#include "dll/ExternalConnSettings.h"

#include "dll/SettingsText.h"

namespace velmora {

ExternalConnWriter::~ExternalConnWriter() = default;
ExternalConnReader::~ExternalConnReader() = default;

namespace {
const text::RecordText<ExternalConnSettings>& externalFields() {
  using R = ExternalConnSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed ExternalConnSettings options");
    f.AddText("name", &R::name, L"", "name of connection");
    return f;
  }();
  return f;
}
}  // namespace

ExternalConnSettings::ExternalConnSettings(const std::wstring& name_,
                                           std::shared_ptr<ExternalConnWriter> writer_)
    : name(name_), writer(std::move(writer_)) {}

VM_SETTINGS_TEXT_FACES(ExternalConnSettings, externalFields, -1)

}  // namespace velmora
