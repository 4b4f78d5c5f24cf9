#include "io/logger/LogWriterTable.h"

#include <map>
#include <mutex>
#include <utility>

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

struct Table {
  std::mutex lock;
  std::map<LogFileType, LogWriterTable::Factory> rows;

  static Table& Get() {
    static Table table = [] {
      Table t;
      t.rows[LogFileType::VMLog] = [](const LogWriterSettings& settings, const std::wstring& source,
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
      t.rows[LogFileType::CSV] = plainRow<CSVLogWriter>();
      t.rows[LogFileType::BVH] = plainRow<BVHLogWriter>();
      t.rows[LogFileType::MAT] = plainRow<MATLogWriter>();
      t.rows[LogFileType::V3D] = plainRow<V3DLogWriter>();
      return t;
    }();
    return table;
  }

  Table() = default;
  Table(Table&& other) noexcept : rows(std::move(other.rows)) {}
};

}  // namespace

LogWriterTable::Factory LogWriterTable::Register(LogFileType type, Factory factory) {
  Table& table = Table::Get();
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
    Table& table = Table::Get();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto it = table.rows.find(type);
    if (it == table.rows.end()) return nullptr;
    factory = it->second;
  }
  return factory(settings, source, std::move(context), use);
}

std::vector<LogFileType> LogWriterTable::Types() {
  Table& table = Table::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<LogFileType> types;
  for (const auto& [type, factory] : table.rows) types.push_back(type);
  return types;
}

}  // namespace velmora
