// What the background player is doing, for the editor to show: a small JSON
// file in the user's runtime folder, replaced whole at every change.
//
//   {"state": "playing", "project": "/home/me/evening.db",
//    "message": "playing /home/me/evening.db (4 rows) on boxes 0, 1",
//    "pid": 1234, "time": "2026-12-13T14:02:11"}
//
// state is one of:
//   playing  - the player drives the boxes with `project`
//   paused   - it handed the boxes to the editor and waits for it to end
//   waiting  - it runs but plays nothing yet (no box answered: it looks again)
//   stopped  - it ended normally (SIGTERM, Ctrl+C)
//   failed   - it ended on an error; `message` says which
// A file whose pid no longer runs while it says playing, paused or waiting
// was left by a player that was killed: read_player_state() reports such a
// file as "failed" with the message "the player ended without a word".
#pragma once

#include <QDateTime>
#include <QString>

namespace hd {

struct PlayerState {
    QString state;    // empty: no player has run in this session
    QString project;
    QString message;  // the player's last line
    qint64 pid = 0;
    QDateTime time;   // when it was written (local time)
};

// <runtime folder>/halodraft-player-<uid>.json; empty without a private
// runtime folder.
QString player_state_path();

// Replaces the file in one step (written beside it, then renamed).
bool write_player_state(const PlayerState &state);

// The file as it stands: regular files of at most 64 KiB only; a missing,
// unreadable or malformed file gives a state with an empty `state`.
PlayerState read_player_state();

}  // namespace hd
