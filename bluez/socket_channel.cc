#include "bluez/socket_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

namespace vornik::bluez {
namespace {

// Bytes read in one turn: an RFCOMM frame is at most about 32 KiB.
constexpr std::size_t kReadChunk = 32768;

}  // namespace

driver::ChannelEnd ChannelEndOfErrno(int error) {
  switch (error) {
    case 0:  // end of stream
    case ECONNRESET:
    case EPIPE:
      return driver::ChannelEnd::kClosed;
    default:
      return driver::ChannelEnd::kLinkLost;
  }
}

SocketChannel::SocketChannel(UniqueFd socket) : socket_(std::move(socket)) {}

short SocketChannel::Events() const {
  if (!socket_.valid()) return 0;
  short events = reading_ && !held_ ? POLLIN : 0;
  if (!queued_.empty()) events |= POLLOUT;
  return events;
}

SocketChannel::Turn SocketChannel::Ready(short revents) {
  Turn turn;
  if (!socket_.valid()) return turn;
  if (held_ && (revents & (POLLHUP | POLLERR)) != 0) {
    // The remote side is gone. What it sent before is read once the channel is released; the
    // socket's error, if any, comes after it.
    hung_up_ = true;
    return turn;
  }
  if ((revents & POLLERR) != 0 && !hung_up_) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    End(turn, error == 0 ? EIO : error);
    return turn;
  }
  if ((revents & POLLOUT) != 0 && !queued_.empty() && !hung_up_) {
    const std::size_t count = std::min(queued_.size(), largest_send_);
    const ssize_t taken = ::send(socket_.get(), queued_.data(), count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (taken < 0 && errno != EAGAIN && errno != EINTR) {
      End(turn, errno);
      return turn;
    }
    if (taken > 0) {
      queued_.erase(queued_.begin(), queued_.begin() + taken);
      turn.sent = static_cast<std::size_t>(taken);
    }
  }
  if (held_) return turn;
  if (!reading_) {
    // The remote side gave up before the channel was let in.
    if ((revents & POLLHUP) != 0) End(turn, 0);
    return turn;
  }
  // After a hang-up the socket is read to its end: what the remote side sent before it closed
  // still arrives.
  if ((revents & (POLLIN | POLLHUP)) != 0) {
    std::array<std::uint8_t, kReadChunk> buffer;
    const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got > 0) {
      turn.received.assign(buffer.begin(), buffer.begin() + got);
    } else if (got == 0) {
      End(turn, 0);
    } else if (errno != EAGAIN && errno != EINTR) {
      End(turn, errno);
    }
  }
  return turn;
}

void SocketChannel::End(Turn& turn, int error) {
  turn.ended = ChannelEndOfErrno(error);
  socket_.Reset();
  queued_.clear();
}

}  // namespace vornik::bluez
