// Where the running instance listens for paths handed over by a later start:
// a per-user Unix socket that no other local user can take over or block.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

// "$XDG_RUNTIME_DIR/velmorastudio.sock"; without that variable the socket
// lies in a folder of the user's own (mode 0700) under the temporary folder,
// made when missing. Throws std::runtime_error when that folder exists but
// belongs to someone else or is open to others.
wxString SingleInstanceSocketPath();
