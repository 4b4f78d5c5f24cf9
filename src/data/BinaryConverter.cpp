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
#include "io/logger/MATLogWriter.h"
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

// A record kept as read, in the 4-byte length form: a record behind a 1-byte
// length field L becomes one of length L + 3.
void toFourByteForm(std::vector<uint8_t>& record) {
  if (record.empty()) return;
  const uint32_t length = static_cast<uint32_t>(record.size()) + 3;
  record[0] = static_cast<uint8_t>(length & 0xFF);
  const uint8_t head[3] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8)};
  record.insert(record.begin(), head, head + 3);
}

int progressValue(uint32_t passes, uint32_t pass, uint64_t percentage) {
  return static_cast<int>(100.0 / passes * pass + static_cast<double>(percentage) / passes);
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
  // A MAT file is written in one pass over the input: its matrices grow
  // with the rows. Should they pass the writer's memory limit, the pass
  // turns into a counting pass there and then and a writing pass follows
  // (NeedsWritingRun), whose orientation engines start afresh: the written
  // orientation is a fresh engine's over the written samples either way.
  // Dead reckoning keeps the counting pass first: it hears every sample of
  // a pass, and a pass turned into counting half-way would make it hear
  // the samples before the turn twice.
  const bool mat = outputType == LogFileType::MAT;
  onePass_ = mat && !pdr::IsEnabled();
  const uint32_t passes = mat && !onePass_ ? 2 : 1;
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
  std::jthread worker(
      [this, passes](std::stop_token stopToken) { ConvertFile(passes, std::move(stopToken)); });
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

void BinaryConverter::ConvertFile(uint32_t passes, std::stop_token stopToken) {
  threadStoredFuture.wait();
  // The stop points below, in the reader and in a listener on this thread.
  const JobStop job(std::move(stopToken));
  pthread_setname_np(pthread_self(), "Convert");
  utils::setThreadName(0, L"Convert");
  const LongOperationHooks hooks = LongOperationHooks::Get();
  const std::shared_ptr<const LogDecoding> decoding = LogDecoding::GetCurrent();
  const auto report = [&](int value, const std::wstring& text) {
    hooks.Progress(name, 0, ProgressUpdateType::Conversion, value, text);
  };
  const ValidateFileSettings& validate = settings->validateFileSettings;
  const LogWriterSettings& out = settings->logWriterSettings;
  int last = 0;

  if (!writer->IsValid()) {
    report(0, L"Error: Unsupported file format.");
    passes = 0;
  }
  auto* const matWriter = onePass_ ? dynamic_cast<MATLogWriter*>(writer.get()) : nullptr;
  // The bar's passes; a writing pass that the one pass's writer asks for
  // afterwards reads under a full bar.
  const uint32_t shownPasses = passes;
  // Where a record goes that the reader cannot hand out in place, and one
  // that is rewritten before it is written.
  std::vector<uint8_t> storage;
  // A format of decoded samples lets the records pass by: neither rewritten
  // nor handed to it.
  const bool writesRecords = writer->WritesRecords();
  for (uint32_t p = 0; p < passes && !stop.load(); ++p) {
    const bool shown = p < shownPasses;
    uint32_t node = validate.nodeID;
    auto t = std::make_shared<TransformSample>(name, SourceKind::File);
    {
      // The previous pass's transformer goes after the lock.
      std::shared_ptr<TransformSample> previous;
      std::lock_guard<std::mutex> lock(leaf);
      previous = std::exchange(transformer, t);
    }
    // The pass's nodes are those its own transformer learns.
    writer->SetContext(LogContext::Of(t, true));
    if (node != 0) {
      const auto hardware = static_cast<ServiceHardwareTypeID>(validate.hardwareType);
      ServiceResponseGetSerialNr serialNr;
      serialNr.serialNr = DeviceInfo::ToSerialNr(hardware, node);
      t->setSerialNr(node, serialNr);
      if (validate.hardwareType != 0) {
        t->setVersion(node, ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0));
      }
    }
    if (outputType == LogFileType::CSV && out.csvSettings.interpolateMissingSample) {
      decoding->enableInterpolation(*t);
    }
    // Only the writer and dead reckoning (which takes quaternions) read the
    // pass's samples; a counting pass's rows show nothing.
    const bool writingPass = p + 1 == passes;
    if (!writingPass || !showsEulerAngles(outputType, out)) t->omitEulerAngles();
    const bool onlyPass = matWriter != nullptr && p == 0;
    writer->SetInputIndex(onlyPass ? MATLogWriter::kOnlyRun : static_cast<int>(p));
    LogSourceTransform source(t, decoding);
    // A counting pass learns only how many rows each node has. Dead reckoning
    // follows the written samples only: fed by both passes, its listeners
    // would hear every step twice and its tracks would run the log over again.
    // So nobody reads a counted sample's orientation, and the engines start
    // afresh for the writing pass (removeOrientationAlgorithms below). The
    // engines' numerics are most of such a pass. A one pass's engines start
    // afresh too, and are held from the moment its writer turns it into a
    // counting pass.
    std::optional<OrientationHold> counting;
    if (!writingPass) counting.emplace(name);
    if (onlyPass) removeOrientationAlgorithms(name);
    try {
      BinaryReader reader(name, validate.validateHeader);
      const uint64_t size = reader.GetSize();
      report(last, size == 0 ? L"Error opening file." : L"Converting...");
      bool written = false;
      uint64_t q = 0;
      // The positions that show q percent read, [qFrom, qTo): a record that
      // ends among them changes nothing on the bar, with no division.
      const bool tracked = shown && size != 0;
      uint64_t qFrom = 0;
      uint64_t qTo = tracked ? percentStart(1, size) : 0;
      uint64_t skipped = 0;
      // One record parser for the pass: its vectors and headers are reused
      // from record to record.
      FlashFile f(source);
      // The record read last: in the reader's own bytes, or in `storage`.
      std::span<const uint8_t> record;
      // A record rewritten for the output is written from `storage`.
      const auto ownRecord = [&]() -> std::vector<uint8_t>& {
        if (record.data() != storage.data()) storage.assign(record.begin(), record.end());
        return storage;
      };
      // The stop token that JobStop::Check reads, taken once for the loop:
      // reading it from the thread's storage for every record costs more than
      // the check itself.
      const std::stop_token stopAt = JobStop::Token();
      try {
        while (reader.ReadSegment(record, storage, true, skipped)) {
          if (skipped > 0 && p == 0) report(last, skippedText(skipped));
          const uint32_t lengthBytes = reader.GetLengthBytes();
          f.Parse(record, lengthBytes, node);
          node = f.nodeID;
          // A replaced source-information record is written with a 4-byte
          // length field; the records of a 1-byte input then follow in that
          // form too, so the output reads as one kind of log.
          const bool widen = writesRecords && settings->replaceSourceInfo && lengthBytes == 1;
          if (f.sourceInfo) {
            LogWriterSourceInfo info = *f.sourceInfo;
            if (settings->replaceSourceInfo) {
              info.description = out.sourceInfo.description;
              storage = VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info),
                                                  VmlogRecordType::SourceInfo);
              record = storage;
            } else if (widen) {
              toFourByteForm(ownRecord());
              record = storage;
            }
            writer->SetSourceInfo(info);
          } else if (widen) {
            toFourByteForm(ownRecord());
            record = storage;
          }
          if (writesRecords) writer->WriteToFile(record, -1);
          if (onlyPass) matWriter->SetInputRead(reader.GetPosition(), size);
          writer->ReceivedSamples(node, *f.samples);
          if (onlyPass && !counting && matWriter->NeedsWritingRun()) counting.emplace(name);
          for (const auto& config : *f.configs) writer->ReceivedConfig(node, config);
          written = written || !f.samples->empty() || !f.configs->empty();
          // Not the samples a one pass counts once turned into a counting pass.
          if (!counting) pdr::PDRHandler::Receive(name, node, f.configs, f.samples);
          for (const auto& config : *f.configs) {
            VM_LOG(-1, "parsing configuration at sn=" << f.sn << "\n" << config.ToString());
          }
          if (const uint64_t at = reader.GetPosition(); tracked && (at < qFrom || at >= qTo)) {
            q = at * 100 / size;
            qFrom = percentStart(q, size);
            qTo = percentStart(q + 1, size);
            last = progressValue(shownPasses, p, q);
            report(last, L"Converting...");
          }
          // With interruptions on, a stop ends the pass here.
          if (stopAt.stop_requested()) throw JobStopped{};
        }
      } catch (const JobStopped&) {
        VM_LOG(0, "Thread interrupt, aborting conversion");
      }
      if (!written) writer->ReceivedSample(node, Sample{});
      if (size != 0 && shown) {
        last = progressValue(shownPasses, p, reader.GetPosition() * 100 / size);
        if (record.empty() && skipped > 0 && p == 0) report(last, skippedText(skipped));
      }
      if (!stop.load() && shown) last = progressValue(shownPasses, p, 100);
    } catch (const JobStopped&) {
      // A stop outside the read loop (in a report): the pass ends here.
      VM_LOG(0, "Thread interrupt, aborting conversion");
    } catch (const std::exception& e) {
      VM_LOG(0, "Error converting file: " << e.what());
      report(last, L"Error converting file: " + utils::str2wstr(e.what()));
    }
    removeOrientationAlgorithms(name);
    if (onlyPass) {
      if (stop.load()) {
        // Stopped in its one pass: like a stopped counting pass, no file.
        matWriter->SetInputIndex(0);
      } else if (matWriter->NeedsWritingRun()) {
        ++passes;
      }
    }
  }

  try {
    if (!stop.load()) report(last, L"Writing file...");
  } catch (const JobStopped&) {
    VM_LOG(0, "Thread interrupt, aborting conversion");
  }
  try {
    writer->Close();
    writer.reset();
  } catch (const std::exception& e) {
    // The writer stays with the converter until it goes.
    report(last, utils::str2wstr(e.what()));
  }
  pdr::PDRHandler::Remove(name);
  settings.reset();
  {
    // Released after the lock: the last pass's transformer may go with it.
    std::shared_ptr<TransformSample> finished;
    std::lock_guard<std::mutex> lock(leaf);
    finished = std::move(transformer);
  }

  const std::wstring ownName = name;
  const bool stopped = stop.load();
  ConverterRegistry& registry = converterRegistry();
  // May destroy this converter: nothing of it is touched afterwards.
  const bool tookItsEntry = !stopped && EndOnItsOwn();
  hooks.Progress(ownName, 0, ProgressUpdateType::Conversion, last,
                 stopped ? L"Aborted." : L"Finished.");
  if (tookItsEntry) registry.ending.Ended(registry.leaf);
}

}  // namespace velmora
