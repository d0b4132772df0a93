// The current game state (match) and what hangs off it: its ball list and its playlist.
#pragma once
#include <cstdint>

#include "travenor/ActorWrapper.h"
#include "travenor/Export.h"

class TRAVENOR_API GameSettingPlaylistWrapper {
public:
    explicit GameSettingPlaylistWrapper(std::uintptr_t address = 0) noexcept : memory_address(address) {}

    std::uintptr_t memory_address;

    bool IsNull() const;                           // true unless a live playlist stands behind the address
    explicit operator bool() const { return !IsNull(); }
    int GetPlaylistId() const;                     // the playlist's id, 0 when null
};

template <class T> class ArrayWrapper;

// The game's ball list, read live from the game state it was taken from.
template <> class TRAVENOR_API ArrayWrapper<BallWrapper> {
public:
    explicit ArrayWrapper(std::uintptr_t gameState = 0) noexcept : memory_address(gameState) {}

    std::uintptr_t memory_address;                 // address of the game state that owns the list

    int Count() const;                             // number of balls, 0 when the game state is gone
    BallWrapper Get(int index) const;              // ball at index; a null wrapper when out of range
};

class TRAVENOR_API GameEventWrapper : public ActorWrapper {
public:
    explicit GameEventWrapper(std::uintptr_t address = 0) noexcept : ActorWrapper(address) {}

    bool IsNull() const;                           // true unless a live game state stands behind the address
    explicit operator bool() const { return !IsNull(); }
    GameSettingPlaylistWrapper GetPlaylist() const;  // the match's playlist; null when it has none
};

class TRAVENOR_API ServerWrapper : public GameEventWrapper {
public:
    explicit ServerWrapper(std::uintptr_t address = 0) noexcept : GameEventWrapper(address) {}

    ArrayWrapper<BallWrapper> GetGameBalls() const;  // the balls in play, in the game's own order
    int GetTotalGameBalls() const;                 // how many balls the game itself expects
    void SetTotalGameBalls(int count);             // change that expectation; takes effect at ResetBalls
    void ResetBalls();                             // replace every ball by the expected number of fresh ones
};
