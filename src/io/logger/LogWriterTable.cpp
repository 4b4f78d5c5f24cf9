#include "io/logger/LogWriterTable.h"

#include <map>
#include <mutex>
#include <utility>

#include "io/Context.h"
#include "io/logger/BVHLogWriter.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/MATLogWriter.h"
#include "io/logger/V3DLogWriter.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

namespace {

LogOutput outputOf(LogWriterTable::Use use) {
  return use == LogWriterTable::Use::Live ? LogOutput::Live : LogOutput::Bulk;
}

// A writer class whose constructor takes settings, source, context, output.
template <class Writer>
LogWriterTable::Factory plainRow() {
  return [](const LogWriterSettings& settings, const std::wstring& source,
            std::shared_ptr<const LogContext> context,
            LogWriterTable::Use use) -> std::shared_ptr<LogWriter> {
    return std::make_shared<Writer>(settings, source, std::move(context), outputOf(use));
  };
}

}  // namespace

// The table's rows, a part of the context: each context starts with the
// library's writers.
struct LogWriterRows {
  // The context's leaf lock: held only to enter, remove or copy a row; a
  // row replaced is handed back and released by the caller.
  std::mutex& lock;
  std::map<LogFileType, LogWriterTable::Factory> rows;

  static LogWriterRows& Get() { return Context::Current().Writers(); }

  explicit LogWriterRows(std::mutex& leaf) : lock(leaf) {
    rows[LogFileType::VMLog] = [](const LogWriterSettings& settings, const std::wstring& source,
                                  std::shared_ptr<const LogContext> context,
                                  LogWriterTable::Use use) -> std::shared_ptr<LogWriter> {
      const bool live = use == LogWriterTable::Use::Live;
      // Node 0, no flash file. A live log opens with its own source
      // information; a converted one copies its input's records, source
      // information and node information included.
      auto writer =
          std::make_shared<VmlogWriter>(settings, source, 0, FlashFileItem(), DeviceInfo(), live,
                                        std::move(context), outputOf(use));
      if (!live) writer->SkipHeader();
      return writer;
    };
    rows[LogFileType::CSV] = plainRow<CSVLogWriter>();
    rows[LogFileType::BVH] = plainRow<BVHLogWriter>();
    rows[LogFileType::MAT] = plainRow<MATLogWriter>();
    rows[LogFileType::V3D] = plainRow<V3DLogWriter>();
  }
};

Context::Part<LogWriterRows> MakeLogWriterRows(std::mutex& leaf) {
  return {new LogWriterRows(leaf), [](LogWriterRows* rows) { delete rows; }};
}

LogWriterTable::Factory LogWriterTable::Register(LogFileType type, Factory factory) {
  LogWriterRows& table = LogWriterRows::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  Factory previous;
  auto it = table.rows.find(type);
  if (it != table.rows.end()) {
    previous = std::move(it->second);
    table.rows.erase(it);
  }
  if (factory) table.rows[type] = std::move(factory);
  return previous;
}

std::shared_ptr<LogWriter> LogWriterTable::Create(LogFileType type,
                                                  const LogWriterSettings& settings,
                                                  const std::wstring& source,
                                                  std::shared_ptr<const LogContext> context,
                                                  Use use) {
  Factory factory;
  {
    LogWriterRows& table = LogWriterRows::Get();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto it = table.rows.find(type);
    if (it == table.rows.end()) return nullptr;
    factory = it->second;
  }
  return factory(settings, source, std::move(context), use);
}

std::vector<LogFileType> LogWriterTable::Types() {
  LogWriterRows& table = LogWriterRows::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<LogFileType> types;
  for (const auto& [type, factory] : table.rows) types.push_back(type);
  return types;
}

}  // namespace velmora
