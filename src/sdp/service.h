#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdp/sdp_record.h"

namespace vornik {

class TreeNode;

// One service in a device's service list: its record, when it was queried, the local port it is
// installed on and its node in the environment's tree. The service owns its record; the node
// belongs to the tree and is none while the service is hidden or not in a tree.
//
// User-interface thread only.
class TService {
 public:
  explicit TService(std::unique_ptr<SDPRecord> record = nullptr);
  TService(const TService&) = delete;
  TService& operator=(const TService&) = delete;

  const SDPRecord* Record() const { return record_.get(); }

  // 1 unless the driver reported the type 0.
  bool KnownType() const { return known_type_; }
  void SetKnownType(bool known) { known_type_ = known; }
  // Date and time of the query that reported the service: days since 1899-12-30 with the time
  // of day as fraction, local time; 0 when not queried.
  double TimeStamp() const { return time_stamp_; }
  void SetTimeStamp(double time_stamp) { time_stamp_ = time_stamp; }

  // The local port (COMn, LPTn) the service is installed on; empty when it is not installed.
  const std::string& PortName() const { return port_name_; }
  bool IsInstalled() const { return !port_name_.empty(); }
  // Both set the node's text anew when the service has a node.
  void SetPortName(std::string port);
  void ClearServicePortName() { SetPortName({}); }

  TreeNode* Node() const { return node_; }
  void SetNode(TreeNode* node) { node_ = node; }

 private:
  bool known_type_ = true;
  double time_stamp_ = 0;
  std::string port_name_;
  TreeNode* node_ = nullptr;
  std::unique_ptr<SDPRecord> record_;
};

// A device's services in the order the last query returned them.
using ServiceList = std::vector<std::unique_ptr<TService>>;

// The tree text of a service: its service name, with " (" port ")" behind when it is installed.
std::string ServiceNodeText(const TService& service);

// A service whose UUID is neither a 16- nor a 32-bit alias on the Bluetooth base UUID nor our
// own printer-port service: the program cannot install it.
bool IsUnknownService(const TService& service);

}  // namespace vornik
