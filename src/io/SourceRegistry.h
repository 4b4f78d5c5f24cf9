#pragma once
// The one table of data sources by name, a part of the context: live connections,
// running conversions and replays. Each kind keeps its sources' lives in its
// own registry (ConnectionHandler, BinaryConverter, LogReader's) and enters a
// source here when it starts, removing it when it ends; every lookup of a
// source's transformer by name asks here: the facade's node functions, the
// process-wide log columns lookup that dead reckoning and the TCP forwarding
// ask through, and the kinds' own transformer queries.
//
// Names: a live connection and a conversion are entered under their name
// exactly, a replay under its port name ("log:" and the file name); a lookup
// of a replay adds the prefix when it is missing (LogReader::PortName).
//
// First and All try the kinds in a fixed order: live, conversion, replay. A
// kind whose source of the name has no transformer (a conversion between
// passes, a replay that dropped its own) is passed over.
//
// The context's leaf lock, held only to enter, remove or copy an entry. An entry holds
// its source weakly: the registry never keeps a source alive, never destroys
// one and never calls into one under its lock. A lookup copies the entries
// it needs, releases the lock, then asks each source; the source found is
// held only for the caller's call. A source's own answers (its transformer,
// whether it runs) take only that source's leaf locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class TransformSample;

class SourceRegistry {
public:
  // The kinds of source, in the order the lookups try them.
  enum class Kind : uint8_t { Live, Conversion, Replay };

  // How an entry asks its source: nullopt once the source is gone.
  class Handle {
  public:
    virtual ~Handle() = default;
    virtual bool Present() const = 0;
    virtual std::optional<std::shared_ptr<TransformSample>> Transformer() const = 0;
    virtual std::optional<bool> IsActive() const = 0;
  };

  // Enters `source` as the `kind` source of `name`, in place of the one
  // there. `transformerOf(const T&)` gives its transformer (empty when it
  // has none), `activeOf(const T&)` whether it runs.
  template <class T, class TransformerOf, class ActiveOf>
  static void Register(Kind kind, const std::wstring& name, const std::shared_ptr<T>& source,
                       TransformerOf transformerOf, ActiveOf activeOf);
  // Removes the `kind` source of `name` when `source` is the one entered: a
  // later source of the name stays.
  static void Unregister(Kind kind, const std::wstring& name, const void* source);

  // Whether the name has a `kind` source.
  static bool Has(Kind kind, const std::wstring& name);
  // The `kind` source's transformer: nullopt without such a source, empty
  // when it has none.
  static std::optional<std::shared_ptr<TransformSample>> Transformer(Kind kind,
                                                                     const std::wstring& name);
  // Whether the name's `kind` source runs; false without one.
  static bool IsActive(Kind kind, const std::wstring& name);

  // The transformer of the first kind that has one; empty when none does.
  static std::shared_ptr<TransformSample> First(const std::wstring& name);
  // The transformers of every kind that has one, in the lookup order.
  static std::vector<std::shared_ptr<TransformSample>> All(const std::wstring& name);

private:
  template <class T, class TransformerOf, class ActiveOf>
  class HandleOf;

  static void Enter(Kind kind, const std::wstring& name, const void* source,
                    std::shared_ptr<const Handle> handle);
};

template <class T, class TransformerOf, class ActiveOf>
class SourceRegistry::HandleOf : public SourceRegistry::Handle {
public:
  HandleOf(const std::shared_ptr<T>& source, TransformerOf transformerOf, ActiveOf activeOf)
      : source_(source), transformerOf_(std::move(transformerOf)), activeOf_(std::move(activeOf)) {}

  bool Present() const override { return !source_.expired(); }
  std::optional<std::shared_ptr<TransformSample>> Transformer() const override {
    const std::shared_ptr<T> source = source_.lock();
    if (!source) return std::nullopt;
    return transformerOf_(*source);
  }
  std::optional<bool> IsActive() const override {
    const std::shared_ptr<T> source = source_.lock();
    if (!source) return std::nullopt;
    return activeOf_(*source);
  }

private:
  std::weak_ptr<T> source_;
  TransformerOf transformerOf_;
  ActiveOf activeOf_;
};

template <class T, class TransformerOf, class ActiveOf>
void SourceRegistry::Register(Kind kind, const std::wstring& name, const std::shared_ptr<T>& source,
                              TransformerOf transformerOf, ActiveOf activeOf) {
  if (!source) return;
  Enter(kind, name, source.get(),
        std::make_shared<const HandleOf<T, TransformerOf, ActiveOf>>(
            source, std::move(transformerOf), std::move(activeOf)));
}

}  // namespace velmora
