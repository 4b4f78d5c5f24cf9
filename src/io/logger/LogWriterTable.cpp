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

struct Table {
  std::mutex lock;
  std::map<LogFileType, LogWriterTable::Factory> rows;

  static Table& Get() {
    static Table table = [] {
      Table t;
      // A live source's native log: node 0, no flash file, with the
      // source-information record.
      t.rows[LogFileType::VMLog] = [](const LogWriterSettings& settings,
                                      const std::wstring& port) -> std::shared_ptr<LogWriter> {
        return std::make_shared<VmlogWriter>(settings, port, 0, FlashFileItem(), DeviceInfo(),
                                             true);
      };
      t.rows[LogFileType::CSV] = [](const LogWriterSettings& settings,
                                    const std::wstring& port) -> std::shared_ptr<LogWriter> {
        return std::make_shared<CSVLogWriter>(settings, port);
      };
      t.rows[LogFileType::BVH] = [](const LogWriterSettings& settings,
                                    const std::wstring& port) -> std::shared_ptr<LogWriter> {
        return std::make_shared<BVHLogWriter>(settings, port);
      };
      t.rows[LogFileType::MAT] = [](const LogWriterSettings& settings,
                                    const std::wstring& port) -> std::shared_ptr<LogWriter> {
        return std::make_shared<MATLogWriter>(settings, port);
      };
      t.rows[LogFileType::V3D] = [](const LogWriterSettings& settings,
                                    const std::wstring& port) -> std::shared_ptr<LogWriter> {
        return std::make_shared<V3DLogWriter>(settings, port);
      };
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
                                                  const std::wstring& port) {
  Factory factory;
  {
    Table& table = Table::Get();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto it = table.rows.find(type);
    if (it == table.rows.end()) return nullptr;
    factory = it->second;
  }
  return factory(settings, port);
}

}  // namespace velmora
