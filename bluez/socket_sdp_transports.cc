#include "bluez/socket_sdp_transports.h"

#include <errno.h>
#include <sys/socket.h>

#include <optional>

#include "driver/driver_messages.h"

namespace vornik::bluez {
namespace {

// HCI's connection time-out: the link broke or the device stopped answering mid-connection.
constexpr std::uint16_t kStatusLinkLost = 0x08;
// An SDP PDU is at most the L2CAP MTU, which is at most 65535 bytes.
constexpr std::size_t kMaxPdu = 65535;

}  // namespace

std::uint16_t SdpStatusOfErrno(int error) {
  switch (error) {
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return driver::kHciPageTimeout;
    case EACCES:
    case EPERM:
      return driver::kHciAuthenticationFailure;
    case ETIMEDOUT:
    case ECONNRESET:
      return kStatusLinkLost;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
      return kSdpStatusNoBluetooth;
    default:
      return kSdpStatusRefused;
  }
}

// One connection; the radio owns it as its SdpTransport, the factory only finds it by descriptor.
class SocketSdpTransports::Connection final : public SdpTransport {
 public:
  Connection(SocketSdpTransports& owner, SdpTransportListener& listener)
      : owner_(owner), listener_(listener) {}
  ~Connection() override {
    CancelTimer();
    if (fd_.valid()) owner_.connections_.erase(fd_.get());
  }

  void Start(UniqueFd fd) {
    fd_ = std::move(fd);
    owner_.connections_[fd_.get()] = {this, ++owner_.opened_};
  }

  // Reports a failure once the current call has returned.
  void FailSoon(std::uint16_t status) {
    CancelTimer();
    timer_ = owner_.clock_.After(0, [this, status] {
      timer_.reset();
      Fail(status);
    });
  }

  void Send(std::span<const std::uint8_t> pdu) override {
    if (!open_) return;
    if (::send(fd_.get(), pdu.data(), pdu.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(pdu.size())) {
      FailSoon(SdpStatusOfErrno(errno));
      return;
    }
    CancelTimer();
    timer_ = owner_.clock_.After(kSdpAnswerTimeoutMs, [this] {
      timer_.reset();
      Fail(kSdpStatusNoAnswer);
    });
  }

  short Events() const { return open_ ? POLLIN : POLLOUT; }

  void Ready(short revents) {
    if (!open_) {
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      if (error != 0) {
        Fail(SdpStatusOfErrno(error));
        return;
      }
      open_ = true;
      listener_.TransportOpen();
      return;
    }
    if ((revents & POLLIN) == 0) {
      Fail(kStatusLinkLost);
      return;
    }
    pdu_.resize(kMaxPdu);
    const ssize_t got = ::recv(fd_.get(), pdu_.data(), pdu_.size(), MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
      Fail(got == 0 ? kStatusLinkLost : SdpStatusOfErrno(errno));
      return;
    }
    CancelTimer();
    pdu_.resize(static_cast<std::size_t>(got));
    listener_.TransportReceived(pdu_);
  }

 private:
  void CancelTimer() {
    if (timer_) owner_.clock_.timers().Cancel(*timer_);
    timer_.reset();
  }
  // Ends the connection for good; the listener may destroy this transport once it has returned.
  void Fail(std::uint16_t status) {
    CancelTimer();
    if (fd_.valid()) owner_.connections_.erase(fd_.get());
    fd_.Reset();
    open_ = false;
    listener_.TransportFailed(status);
  }

  SocketSdpTransports& owner_;
  SdpTransportListener& listener_;
  UniqueFd fd_;
  bool open_ = false;
  std::optional<driver::VirtualTimers::Id> timer_;
  std::vector<std::uint8_t> pdu_;  // the last PDU received
};

SocketSdpTransports::SocketSdpTransports(driver::VirtualClock& clock, Connector connect)
    : clock_(clock), connect_(std::move(connect)) {}

SocketSdpTransports::~SocketSdpTransports() = default;

std::unique_ptr<SdpTransport> SocketSdpTransports::Open(const driver::BD_ADDR& address,
                                                        SdpTransportListener& listener) {
  auto connection = std::make_unique<Connection>(*this, listener);
  std::variant<UniqueFd, int> socket = connect_(address);
  if (auto* error = std::get_if<int>(&socket)) {
    connection->FailSoon(SdpStatusOfErrno(*error));
  } else {
    connection->Start(std::get<UniqueFd>(std::move(socket)));
  }
  return connection;
}

void SocketSdpTransports::AddEntries(std::vector<pollfd>& entries) {
  polled_.clear();
  for (const auto& [fd, connection] : connections_) {
    entries.push_back({fd, connection.first->Events(), 0});
    polled_[fd] = connection.second;
  }
}

void SocketSdpTransports::Ready(const pollfd& entry) {
  // The entry belongs to the connection it was added for: one closed meanwhile may have left its
  // descriptor number to a new connection, which must not get the old socket's events.
  const auto found = connections_.find(entry.fd);
  const auto polled = polled_.find(entry.fd);
  if (found == connections_.end() || polled == polled_.end() || entry.revents == 0) return;
  if (found->second.second != polled->second) return;
  found->second.first->Ready(entry.revents);
}

}  // namespace vornik::bluez
