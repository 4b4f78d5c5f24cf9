// The logging dialog's flash page without its window: per port and node,
// whether the node is known to log to its flash (unknown until a reply says)
// and the remembered check mark of its row; what a node's reply reports; and
// which of the checked nodes a start or a stop goes to.
//
// Window-free; GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class FlashLoggingStates {
public:
  // What a node's logging reply reports: the line "<node name><suffix>" at
  // the level (none when the suffix is empty), and whether the node's flash
  // timer is cancelled.
  struct Report {
    int level = 2;
    wxString suffix;
    bool cancelTimer = false;
    bool operator==(const Report&) const = default;
  };
  // A start or stop reply (stateReply false) records the state it aimed at,
  // whatever its result; a state reply records what the node says.
  Report Reply(const wxString& port, uint32_t node, bool success, bool logging, bool stateReply);

  // Nothing while unknown.
  std::optional<bool> State(const wxString& port, uint32_t node) const;
  bool IsLogging(const wxString& port, uint32_t node) const;
  // The node left the port: its state and check mark are forgotten.
  void ForgetNode(const wxString& port, uint32_t node);
  // The port closed: every state and check mark of it is forgotten.
  void ForgetPort(const wxString& port);

  void RememberCheck(const wxString& port, uint32_t node, bool checked);
  // Checked when nothing is remembered.
  bool RememberedCheck(const wxString& port, uint32_t node) const;

  // A start of the checked nodes: those already logging only get a warning;
  // of the others, the nodes that are not gateways and log no sensor are
  // named in a warning but started all the same.
  struct StartPlan {
    std::vector<uint32_t> alreadyLogging;
    std::vector<uint32_t> start;
    std::vector<uint32_t> noSensors;
  };
  StartPlan PlanStart(const wxString& port, const std::vector<uint32_t>& checked,
                      const std::function<bool(uint32_t)>& isGateway,
                      const std::function<bool(uint32_t)>& hasSensors) const;
  // A stop goes to every checked node not known to be idle.
  std::vector<uint32_t> PlanStop(const wxString& port, const std::vector<uint32_t>& checked) const;

  // Start is enabled when a checked node is not known to log, Stop when one
  // is known to log.
  struct Buttons {
    bool start = false;
    bool stop = false;
    bool operator==(const Buttons&) const = default;
  };
  Buttons ButtonStates(const wxString& port, const std::vector<uint32_t>& checked) const;

private:
  std::map<wxString, std::map<uint32_t, bool>> flashStates_;
  std::map<wxString, std::map<uint32_t, bool>> checkStates_;
};

// The checked nodes with the gateways first, each group in its order.
std::vector<uint32_t> GatewaysFirst(const std::vector<uint32_t>& nodes,
                                    const std::function<bool(uint32_t)>& isGateway);
