#pragma once

// The office's named pipes are Unix sockets in the shared temporary folder, where any local user
// can make one first: whoever listens there would receive our documents and be told where to
// write. No UNO here, so that the checks can be tested without an office.

#include "common/unique_fd.h"

#include <string>
#include <vector>

namespace pictavo::office {

/// Where LibreOffice keeps the socket of a pipe of ours: "OSL_PIPE_<uid>_<name>" in /tmp, or in
/// /var/tmp when /tmp cannot be written.
std::string pipeSocketPath(const std::string& pipeName);

struct PipeSocketCheck {
    enum class State {
        /// No socket: nothing listens there.
        Missing,
        /// Ours, and its listener is one we may talk to.
        Usable,
        /// Ours, but nothing accepts on it any more (its office has ended).
        NotListening,
        /// Never to be connected to; reason says why.
        Refused,
    };
    State state = State::Missing;
    std::string reason;
    /// The process listening there, when Usable.
    int listener = 0;
};

/// Looks at the socket of pipeName before anything connects to it through UNO: it must be a socket
/// of our user that no other user may write, and its listener (the peer's SO_PEERCRED) must run as
/// our user; when offices is not empty, it must also be one of those processes or a descendant of
/// one (the launcher we start hands over to a child). Never blocks on a listener that does not
/// accept.
PipeSocketCheck checkPipeSocket(const std::string& pipeName, const std::vector<int>& offices = {});

/// The lock file beside the socket of pipeName that a run holds while one of its documents is open
/// in the office there, so that runs never hand that office documents at the same time.
std::string pipeClaimPath(const std::string& pipeName);

/// Takes the office on pipeName: a descriptor holding the lock of pipeClaimPath, or an empty one
/// when another run (or another part of this process) holds it. A lock file that is not ours
/// alone (another user's, one others may write, not a plain file) is refused: refusal then says
/// why. Never waits.
UniqueFd claimPipe(const std::string& pipeName, std::string& refusal);

}  // namespace pictavo::office
