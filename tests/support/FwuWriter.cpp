#include "support/FwuWriter.h"

#include "data/ByteCodec.h"

namespace velmora::test {

namespace {

class Writer {
public:
  explicit Writer(FwuImage& image) : image_(image), out_(image.bytes, "FwuWriter") {}

  void Mark(const std::string& field) { image_.offsets[field] = out_.Position(); }
  void U32(const std::string& field, uint32_t v) {
    Mark(field);
    out_.U32(v);
  }
  void U8(const std::string& field, uint8_t v) {
    Mark(field);
    out_.U8(v);
  }
  void Bytes(const uint8_t* data, size_t n) { out_.Write(data, n); }
  void Text(const std::string& field, const std::string& s) {
    U32(field, static_cast<uint32_t>(s.size()));
    Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }

  void Image(const std::string& prefix, const HexFile& image) {
    U32(prefix, image.id);
    U32(prefix + ".count", static_cast<uint32_t>(image.segments.size()));
    for (size_t j = 0; j < image.segments.size(); ++j) {
      const HexSegment& s = image.segments[j];
      const std::string name = prefix + ".s" + std::to_string(j);
      U8(name, s.kind);
      U32(name + ".address", s.address);
      U32(name + ".length", static_cast<uint32_t>(s.data.size()));
      Bytes(s.data.data(), s.data.size());
    }
  }

private:
  FwuImage& image_;
  ByteWriter out_;
};

}  // namespace

void FwuImage::PatchU32(const std::string& field, uint32_t value) {
  const size_t at = Offset(field);
  for (size_t i = 0; i < 4; ++i) {
    bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

FwuImage WriteFwu(const FirmwareUpdateFile& package, bool withMagic) {
  FwuImage image;
  Writer w(image);
  if (withMagic) {
    const std::string magic = "DravikFWU";
    w.Bytes(reinterpret_cast<const uint8_t*>(magic.data()), magic.size());
  }
  const uint32_t format = package.formatVersion;
  w.U32("packageVersion", package.packageVersion);
  w.U32("formatVersion", format);
  w.U32("hardwareType", package.hardwareType);
  w.U32("revisionMask", package.revisionMask);
  if (format >= 0x10400) w.U8("packageKind", package.packageKind);
  if (format >= 0x10500) w.U32("firmwareID", package.firmwareID);
  w.U32("count", static_cast<uint32_t>(package.targets.size()));
  for (size_t i = 0; i < package.targets.size(); ++i) {
    const TargetComponent& t = package.targets[i];
    const std::string name = "t" + std::to_string(i);
    w.U32(name, t.version);
    w.U32(name + ".pca", t.pca);
    w.U32(name + ".target", t.target);
    w.U32(name + ".updateTime", t.updateTime);
    if (format >= 0x10700) w.Text(name + ".name", t.name);
    w.Image(name + ".loader", t.loaderImage);
    w.Image(name + ".firmware", t.firmwareImage);
    if (format >= 0x10800) {
      const BinaryFile none;
      const BinaryFile& file = t.dataFile ? *t.dataFile : none;
      w.Text(name + ".data", file.name);
      w.U32(name + ".data.length", static_cast<uint32_t>(file.data.size()));
      w.Bytes(file.data.data(), file.data.size());
    }
  }
  w.Mark("end");
  return image;
}

FirmwareUpdateFile AsCarried(FirmwareUpdateFile package) {
  const uint32_t format = package.formatVersion;
  if (format < 0x10400) package.packageKind = 0;
  if (format < 0x10500) package.firmwareID = 0;
  for (TargetComponent& t : package.targets) {
    if (format < 0x10700) t.name.clear();
    if (format < 0x10800) {
      t.dataFile.reset();
    } else if (!t.dataFile) {
      t.dataFile = BinaryFile{};  // the format always has one, possibly empty
    }
  }
  return package;
}

}  // namespace velmora::test
