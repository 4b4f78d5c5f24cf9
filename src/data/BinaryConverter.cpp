#include "data/BinaryConverter.h"

#include <pthread.h>

#include <exception>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/EndingWorkers.h"
#include "data/FlashFile.h"
#include "data/JobStop.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/LongOperationHooks.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/Context.h"
#include "io/SourceRegistry.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/LogContext.h"
#include "io/logger/LogWriterTable.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

// The conversions, a part of the context, on the context's leaf lock: it
// guards the table and each converter's worker handle and transformer, and is
// held only to enter, remove or copy an entry or to move a handle out; never
// while calling out, joining, or destroying what an entry held (the source
// lookups take the same lock, so they are called with it released).
//
// Who joins a worker is decided by its handle: whoever moves it out under the
// lock joins it (or hands it to "Serial" when that is the worker itself).
// RemoveAll takes the whole table out at once, so from then on Find and
// FindConverter see no conversion of it, and a worker ending by itself finds
// its entry gone and leaves its handle to RemoveAll, which then waits for
// every worker it took out. A worker ending by itself while its entry is
// still entered takes the entry and its handle out together, so a stop
// coming later finds neither, and counts among the workers RemoveAll waits
// for until its last report (`EndingWorkers`).
struct ConverterRegistry {
  explicit ConverterRegistry(std::mutex& leafLock) : leaf(leafLock) {}

  std::mutex& leaf;
  std::map<std::wstring, std::shared_ptr<BinaryConverter>> converters;
  EndingWorkers ending;  // under `leaf`
};

Context::Part<ConverterRegistry> MakeConverterRegistry(std::mutex& leaf) {
  return {new ConverterRegistry(leaf), [](ConverterRegistry* registry) { delete registry; }};
}

void RemoveAllConversions() { BinaryConverter::RemoveAll(); }

namespace {

ConverterRegistry& converterRegistry() { return Context::Current().Converters(); }

// The writer of an output type; a type without a writer of its own gets the
// CSV writer.
std::shared_ptr<LogWriter> createWriter(LogFileType type, const LogWriterSettings& settings,
                                        const std::wstring& source) {
  auto writer =
      LogWriterTable::Create(type, settings, source, nullptr, LogWriterTable::Use::Conversion);
  return writer ? writer
                : LogWriterTable::Create(LogFileType::CSV, settings, source, nullptr,
                                         LogWriterTable::Use::Conversion);
}

// Whether the output's rows may show a sample's Euler angles. The CSV and
// MAT writers show them only in the columns of their selection; any other
// writer is taken to read them.
bool showsEulerAngles(LogFileType type, const LogWriterSettings& settings) {
  switch (type) {
    case LogFileType::CSV: return settings.csvSettings.columns.HasEuler();
    case LogFileType::MAT: return settings.matSettings.columns.HasEuler();
    default: return true;
  }
}

// A record in the 4-byte length form: a record behind a 1-byte length field
// L becomes one of length L + 3.
void toFourByteForm(std::vector<uint8_t>& record) {
  if (record.empty()) return;
  const uint32_t length = static_cast<uint32_t>(record.size()) + 3;
  record[0] = static_cast<uint8_t>(length & 0xFF);
  const uint8_t head[3] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8)};
  record.insert(record.begin(), head, head + 3);
}

// A record as the output keeps it. A source information record whose
// description is replaced is made anew; with the source information
// replaced, the records of a 1-byte input take the 4-byte form, so that the
// output reads as one kind of log. A rewritten record is put in `storage`,
// where the reader may have put the record itself.
std::span<const uint8_t> outputForm(std::span<const uint8_t> record, std::vector<uint8_t>& storage,
                                    const LogWriterSourceInfo* replaced, bool widen) {
  if (replaced != nullptr) {
    storage = VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(*replaced),
                                        VmlogRecordType::SourceInfo);
    return storage;
  }
  if (!widen) return record;
  if (record.data() != storage.data()) storage.assign(record.begin(), record.end());
  toFourByteForm(storage);
  return storage;
}

// The first position of a file of `size` bytes that shows `percent` percent
// or more read (position * 100 / size): ceil(percent * size / 100).
uint64_t percentStart(uint64_t percent, uint64_t size) { return (percent * size + 99) / 100; }

std::wstring skippedText(uint64_t skipped) {
  return L"Error reading file. Skipped " + std::to_wstring(skipped) + L" bytes.";
}

}  // namespace

bool BinaryConverter::Find(const std::wstring& name) { return FindConverter(name) != nullptr; }

std::shared_ptr<BinaryConverter> BinaryConverter::FindConverter(const std::wstring& name) {
  auto& r = converterRegistry();
  std::lock_guard<std::mutex> lock(r.leaf);
  const auto it = r.converters.find(name);
  return it == r.converters.end() ? nullptr : it->second;
}

std::shared_ptr<BinaryConverter> BinaryConverter::GetConverter(const std::wstring& name) {
  auto& r = converterRegistry();
  std::lock_guard<std::mutex> lock(r.leaf);
  auto& entry = r.converters[name];
  if (!entry) entry = std::make_shared<BinaryConverter>(r.leaf);
  return entry;
}

void BinaryConverter::RemoveAll() {
  auto& r = converterRegistry();
  // Destroyed last, with no lock held: a converter's end unregisters it.
  std::map<std::wstring, std::shared_ptr<BinaryConverter>> gone;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    gone.swap(r.converters);
  }
  for (auto& [name, converter] : gone) {
    SourceRegistry::Unregister(SourceRegistry::Kind::Conversion, name, converter.get());
  }
  for (auto& [name, converter] : gone) converter->StopConvertFile(true, false);
  r.ending.WaitNone(r.leaf);
}

std::vector<LogFileType> BinaryConverter::GetSupportedFileTypes() {
  std::vector<LogFileType> types;
  for (const LogFileType type : LogWriterTable::Types()) {
    LogWriterSettings s;
    s.fileSettings.enableLogging = false;
    s.fileSettings.logfile.clear();
    s.fileSettings.existBehaviour = ExistBehaviour::AutoNumber;
    s.fileSettings.logfilePostfix.clear();
    s.fileSettings.logFileType = type;
    if (createWriter(type, s, L"")->IsValid()) types.push_back(type);
  }
  return types;
}

BinaryConverter::BinaryConverter(std::mutex& leafLock) : leaf(leafLock) {}

// The registry destroys a converter after its worker ended or handed its
// handle over. One still attached (never registered, or dropped by a
// caller) is stopped and joined here, or by "Serial" when the last
// reference went on the worker itself.
BinaryConverter::~BinaryConverter() {
  // One started but never registered (or dropped by a caller) leaves the
  // lookups here.
  if (started_.load()) SourceRegistry::Unregister(SourceRegistry::Kind::Conversion, name, this);
  if (thread.joinable()) {
    stop.store(true);
    thread.request_stop();
    AsyncThread::JoinOnSerial(std::move(thread));
  }
}

bool BinaryConverter::StartConvertFile(const std::wstring& source,
                                       const ConvertFileSettings& convertSettings,
                                       std::wstring& outputName) {
  // Two starts racing for one converter: only the first one runs it.
  if (started_.exchange(true)) return false;
  VM_LOG(1, "Converting " << source << " to "
                          << convertSettings.logWriterSettings.fileSettings.logfile);
  name = source;
  settings = std::make_shared<const ConvertFileSettings>(convertSettings);
  const LogWriterSettings& out = settings->logWriterSettings;
  outputType = out.fileSettings.GetLogFileTypeUsed();
  writer = createWriter(outputType, out, name);
  outputName = writer->GetFileName();
  if (outputName.empty()) outputName = LogWriter::CheckFileName(out, L"", L"");
  pdr::PDRHandler::UpdateLogging(name, out);
  // Found by the lookups from here to its end; its transformer only during
  // a pass.
  SourceRegistry::Register(
      SourceRegistry::Kind::Conversion, name, weak_from_this().lock(),
      [](const BinaryConverter& converter) { return converter.getTransformer(); },
      [](const BinaryConverter& converter) { return converter.IsActive(); });

  threadStoredFuture = threadStored.get_future();
  // Made outside the leaf lock, stored under it; the worker waits until then.
  std::jthread worker([this](std::stop_token stopToken) { ConvertFile(std::move(stopToken)); });
  {
    std::lock_guard<std::mutex> lock(leaf);
    thread = std::move(worker);
  }
  threadStored.set_value();
  return true;
}

void BinaryConverter::StopConvertFile(bool wait, bool unregister) {
  VM_LOG(1, "Stopping conversion");
  std::jthread handle;
  std::stop_source stopper{std::nostopstate};  // the running worker's
  bool waitsForItself = false;
  {
    std::lock_guard<std::mutex> lock(leaf);
    if (thread.joinable()) {
      stop.store(true);
      stopper = thread.get_stop_source();
      waitsForItself = wait && thread.get_id() == std::this_thread::get_id();
      // The one who takes the handle joins it, outside the lock.
      if (!waitsForItself) handle = std::move(thread);
    }
  }
  if (stopper.stop_possible() && utils::useInterrupts()) {
    VM_LOG(0, "Trying to interrupt thread");
    stopper.request_stop();
  }
  if (waitsForItself) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  if (handle.joinable()) {
    AsyncThread::JoinOnSerial(std::move(handle));
    VM_LOG(0, "Thread destruction");
  }
  if (unregister) {
    SourceRegistry::Unregister(SourceRegistry::Kind::Conversion, name, this);
    // May be the last reference to this: declared before the lock, released after it.
    std::shared_ptr<BinaryConverter> entry;
    auto& r = converterRegistry();
    std::lock_guard<std::mutex> lock(r.leaf);
    const auto it = r.converters.find(name);
    if (it != r.converters.end() && it->second.get() == this) {
      entry = std::move(it->second);
      r.converters.erase(it);
    }
  }
}

bool BinaryConverter::EndOnItsOwn() {
  std::jthread handle;
  std::shared_ptr<BinaryConverter> entry;  // may be the last reference to this
  {
    auto& r = converterRegistry();
    std::lock_guard<std::mutex> lock(r.leaf);
    const auto it = r.converters.find(name);
    // Taken out by a RemoveAll, or replaced: whoever took it joins this
    // worker, so the handle stays.
    if (it == r.converters.end() || it->second.get() != this) return false;
    entry = std::move(it->second);
    r.converters.erase(it);
    handle = std::move(thread);
    r.ending.BeganLocked();
  }
  VM_LOG(1, "Stopping conversion");
  SourceRegistry::Unregister(SourceRegistry::Kind::Conversion, name, this);
  if (handle.joinable()) {
    // This thread cannot join itself: "Serial" does, once it has returned.
    AsyncThread::JoinOnSerial(std::move(handle));
    VM_LOG(0, "Thread destruction");
  }
  return true;
}

bool BinaryConverter::IsActive() const {
  std::lock_guard<std::mutex> lock(leaf);
  return thread.joinable();
}

std::shared_ptr<TransformSample> BinaryConverter::getTransformer() const {
  std::lock_guard<std::mutex> lock(leaf);
  return transformer;
}

// The bar of one conversion: the value it shows and its reports. The first
// pass runs it from 0 to 100 percent; a writing pass that the writer asks
// for afterwards reads under a full bar. A record that ends among the
// positions showing the percentage shown moves nothing, with no division.
class BinaryConverter::Progress {
public:
  explicit Progress(const std::wstring& name) : name_(name), hooks_(LongOperationHooks::Get()) {}

  void Report(const std::wstring& text) const {
    hooks_.Progress(name_, 0, ProgressUpdateType::Conversion, value_, text);
  }
  // A pass over an input of `size` bytes begins; only the first is shown.
  void Begin(uint32_t pass, uint64_t size) {
    shown_ = pass == 0;
    size_ = shown_ ? size : 0;
    from_ = 0;
    to_ = size_ == 0 ? 0 : percentStart(1, size_);
  }
  // The record read last ended at `at`: a report when that shows another
  // percentage.
  void Read(uint64_t at) {
    if (size_ == 0 || (at >= from_ && at < to_)) return;
    const uint64_t q = at * 100 / size_;
    from_ = percentStart(q, size_);
    to_ = percentStart(q + 1, size_);
    value_ = static_cast<int>(q);
    Report(L"Converting...");
  }
  // The pass ended at `at`, its last read having dropped `skipped` bytes
  // (reported); the shown pass, unless stopped, fills the bar.
  void End(uint64_t at, uint64_t skipped, bool stopped) {
    if (size_ != 0) {
      value_ = static_cast<int>(at * 100 / size_);
      if (skipped > 0) Report(skippedText(skipped));
    }
    if (shown_ && !stopped) value_ = 100;
  }

private:
  const std::wstring name_;
  const LongOperationHooks hooks_;
  int value_ = 0;
  bool shown_ = false;
  uint64_t size_ = 0;  // of the shown pass's input; 0 while none is shown
  uint64_t from_ = 0;  // [from_, to_): the positions that show value_
  uint64_t to_ = 0;
};

// What one pass reads with: its transformer, the record parser over it and,
// once its writer only counts rows, the hold that spares their orientation.
struct BinaryConverter::Pass {
  Pass(uint32_t passIndex, const std::shared_ptr<TransformSample>& t,
       const std::shared_ptr<const LogDecoding>& decoding)
      : index(passIndex), source(t, decoding), parser(source) {}

  const uint32_t index;
  LogSourceTransform source;
  FlashFile parser;
  std::optional<OrientationHold> counting;
};

void BinaryConverter::ConvertFile(std::stop_token stopToken) {
  threadStoredFuture.wait();
  // The stop points below, in the reader and in a listener on this thread.
  const JobStop job(std::move(stopToken));
  pthread_setname_np(pthread_self(), "Convert");
  utils::setThreadName(0, L"Convert");
  Progress progress(name);
  if (!writer->IsValid()) {
    progress.Report(L"Error: Unsupported file format.");
  } else {
    for (uint32_t pass = 0; !stop.load() && (pass == 0 || writer->NeedsWritingRun()); ++pass) {
      ConvertPass(pass, progress);
    }
  }
  Finish(progress);
}

void BinaryConverter::ConvertPass(uint32_t index, Progress& progress) {
  const ValidateFileSettings& validate = settings->validateFileSettings;
  const LogWriterSettings& out = settings->logWriterSettings;
  const auto t = std::make_shared<TransformSample>(name, SourceKind::File);
  {
    // The previous pass's transformer goes after the lock.
    std::shared_ptr<TransformSample> previous;
    std::lock_guard<std::mutex> lock(leaf);
    previous = std::exchange(transformer, t);
  }
  // The pass's nodes are those its own transformer learns.
  writer->SetContext(LogContext::Of(t, true));
  if (validate.nodeID != 0) {
    const auto hardware = static_cast<ServiceHardwareTypeID>(validate.hardwareType);
    ServiceResponseGetSerialNr serialNr;
    serialNr.serialNr = DeviceInfo::ToSerialNr(hardware, validate.nodeID);
    t->setSerialNr(validate.nodeID, serialNr);
    if (validate.hardwareType != 0) {
      t->setVersion(validate.nodeID,
                    ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0));
    }
  }
  const std::shared_ptr<const LogDecoding> decoding = LogDecoding::GetCurrent();
  if (outputType == LogFileType::CSV && out.csvSettings.interpolateMissingSample) {
    decoding->enableInterpolation(*t);
  }
  if (!showsEulerAngles(outputType, out)) t->omitEulerAngles();
  writer->SetInputIndex(index == 0 ? LogWriter::kOnlyRun : 1);
  // Every pass starts with fresh engines, so the written orientation is a
  // fresh engine's over the written samples. A writing pass also starts
  // dead reckoning's tracks afresh: it replays them (see ReadRecords).
  if (index == 0) {
    removeOrientationAlgorithms(name);
  } else {
    pdr::Reset(name, 0);
  }
  Pass pass(index, t, decoding);
  try {
    ReadRecords(pass, progress);
  } catch (const JobStopped&) {
    // A stop outside the read loop (in a report): the pass ends here.
    VM_LOG(0, "Thread interrupt, aborting conversion");
  } catch (const std::exception& e) {
    VM_LOG(0, "Error converting file: " << e.what());
    progress.Report(L"Error converting file: " + utils::str2wstr(e.what()));
  }
  removeOrientationAlgorithms(name);
  if (stop.load()) writer->KeepNoFile();
}

void BinaryConverter::ReadRecords(Pass& pass, Progress& progress) {
  const LogWriterSettings& out = settings->logWriterSettings;
  const bool replace = settings->replaceSourceInfo;
  BinaryReader reader(name, settings->validateFileSettings.validateHeader);
  const uint64_t size = reader.GetSize();
  progress.Begin(pass.index, size);
  progress.Report(size == 0 ? L"Error opening file." : L"Converting...");
  FlashFile& f = pass.parser;
  uint32_t node = settings->validateFileSettings.nodeID;
  bool written = false;
  uint64_t skipped = 0;
  // The record read last: in the reader's own bytes, or in `storage`.
  std::span<const uint8_t> record;
  std::vector<uint8_t> storage;
  // A format of decoded samples lets the records pass by.
  const bool writesRecords = writer->WritesRecords();
  // Read once for the loop: the token's thread storage costs more than the check.
  const std::stop_token stopAt = JobStop::Token();
  try {
    while (reader.ReadSegment(record, storage, true, skipped)) {
      if (skipped > 0 && pass.index == 0) progress.Report(skippedText(skipped));
      const uint32_t lengthBytes = reader.GetLengthBytes();
      f.Parse(record, lengthBytes, node);
      node = f.nodeID;
      if (f.sourceInfo) {
        // As the output shows it (the parser's own, made anew by each record).
        if (replace) f.sourceInfo->description = out.sourceInfo.description;
        writer->SetSourceInfo(*f.sourceInfo);
      }
      if (writesRecords) {
        writer->WriteToFile(outputForm(record, storage, replace ? f.sourceInfo.get() : nullptr,
                                       replace && lengthBytes == 1),
                            -1);
      }
      writer->SetInputRead(reader.GetPosition(), size);
      writer->ReceivedSamples(node, *f.samples);
      // Rows that only count need no orientation, unless dead reckoning,
      // which hears every sample once, follows them (its tracks steer the
      // engines' gains: the writing pass replays them).
      if (!pass.counting && writer->NeedsWritingRun() && !pdr::IsEnabled()) {
        pass.counting.emplace(name);
      }
      for (const auto& config : *f.configs) writer->ReceivedConfig(node, config);
      written = written || !f.samples->empty() || !f.configs->empty();
      if (pass.index == 0) {
        pdr::PDRHandler::Receive(name, node, f.configs, f.samples);
      } else {
        pdr::PDRHandler::Replay(name, node, f.configs, f.samples);
      }
      for (const auto& config : *f.configs) {
        VM_LOG(-1, "parsing configuration at sn=" << f.sn << "\n" << config.ToString());
      }
      progress.Read(reader.GetPosition());
      // With interruptions on, a stop ends the pass here.
      if (stopAt.stop_requested()) throw JobStopped{};
    }
  } catch (const JobStopped&) {
    VM_LOG(0, "Thread interrupt, aborting conversion");
  }
  if (!written) writer->ReceivedSample(node, Sample{});
  progress.End(reader.GetPosition(), record.empty() ? skipped : 0, stop.load());
}

void BinaryConverter::Finish(Progress& progress) {
  try {
    if (!stop.load()) progress.Report(L"Writing file...");
  } catch (const JobStopped&) {
    VM_LOG(0, "Thread interrupt, aborting conversion");
  }
  try {
    writer->Close();
    writer.reset();
  } catch (const std::exception& e) {
    // The writer stays with the converter until it goes.
    progress.Report(utils::str2wstr(e.what()));
  }
  pdr::PDRHandler::Remove(name);
  settings.reset();
  {
    // Released after the lock: the last pass's transformer may go with it.
    std::shared_ptr<TransformSample> finished;
    std::lock_guard<std::mutex> lock(leaf);
    finished = std::move(transformer);
  }
  const bool stopped = stop.load();
  ConverterRegistry& registry = converterRegistry();
  // May destroy this converter: nothing of it is touched afterwards (the
  // bar is the worker's own).
  const bool tookItsEntry = !stopped && EndOnItsOwn();
  progress.Report(stopped ? L"Aborted." : L"Finished.");
  if (tookItsEntry) registry.ending.Ended(registry.leaf);
}

}  // namespace velmora
