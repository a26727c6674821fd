#pragma once
// What the game keeps between launches, all in the preference store: the level the loader opens,
// the coin balance, the player's name, the chosen character, the next character the unlock prompt
// announces, and one ownership key per shop item (the item's scene-object name, value 1 when
// owned). An installed copy's progress lives under exactly these keys, types and defaults, so
// they are fixed here once and every reader and writer goes through these accessors.
//
// The music, effects and vibration switches are deliberately not here: they reset at each launch.
#include <algorithm>
#include <climits>
#include <string>

#include "engine/services/prefs_store.h"

namespace glyph::game::progress {

// Keys.
inline constexpr const char* kLevelNoKey = "LevelNo";      // int: build index the loader opens
inline constexpr const char* kCoinsKey = "coins";          // int: the coin balance
inline constexpr const char* kNameKey = "name";            // string: the player's name
inline constexpr const char* kCharKey = "char";            // int: chosen character number
inline constexpr const char* kUnlockCharKey = "unlockchar";   // int: next shop item to announce
inline constexpr const char* kLevelOrderKey = "LevelOrder";   // int: which numbering "LevelNo" uses

// Defaults, as each reader passes them.
inline constexpr int kLevelNoDefault = 1;          // a fresh install opens level 1
inline constexpr int kCoinsDefault = 0;
inline constexpr const char* kNameDefault = "You";
inline constexpr int kNoCharacter = -1;            // "char" for the front end and the runner
inline constexpr int kFirstCharacter = 0;          // "char" for the race manager and the shop
inline constexpr int kUnlockCharDefault = 0;
inline constexpr int kNotOwned = 0;                // an ownership key never written
inline constexpr int kOwned = 1;

// "LevelNo" is a build index. The first installs had no tutorial race: their races were numbered
// from 1 without it, and their stores hold no "LevelOrder". Every write of "LevelNo" now marks
// the store with the numbering it uses.
inline constexpr int kLevelOrderWithoutTutorial = 1;   // what a store without the key holds
inline constexpr int kLevelOrderTutorialFirst = 2;

inline int levelNo(const PrefsStore& s) { return s.getInt(kLevelNoKey, kLevelNoDefault); }
inline void setLevelNo(PrefsStore& s, int level) {
    s.setInt(kLevelNoKey, level);
    if (s.getInt(kLevelOrderKey, kLevelOrderWithoutTutorial) != kLevelOrderTutorialFirst)
        s.setInt(kLevelOrderKey, kLevelOrderTutorialFirst);
}
// A "LevelNo" stored before the tutorial race came in at build index `tutorialIndex` names the
// race one place further on today; it is moved there once. A store without "LevelNo" (a new
// player) and a store already marked are left as they are.
inline void renumberForTutorial(PrefsStore& s, int tutorialIndex) {
    if (!s.hasKey(kLevelNoKey)) return;
    if (s.getInt(kLevelOrderKey, kLevelOrderWithoutTutorial) == kLevelOrderTutorialFirst) return;
    const int stored = levelNo(s);
    setLevelNo(s, stored >= tutorialIndex ? stored + 1 : stored);
}

inline int coins(const PrefsStore& s) { return s.getInt(kCoinsKey, kCoinsDefault); }

// Every change of the coin balance goes through here: the result stays within 0 ... the largest
// stored integer, so a win on a hand-edited store holding a huge balance does not wrap into a
// debt, and one holding a negative balance counts from 0 instead of keeping the debt.
inline int addToBalance(int balance, long long change) {
    const long long sum = static_cast<long long>(std::max(balance, 0)) + change;
    return static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
}
// Another copy of the game may share the store: what it won or spent since this copy read the
// balance is kept, so a coin won in either copy is never lost.
// A merge with what another copy did stays within 0 ... the largest stored integer as well.
// A debt in a hand-edited store is not carried on: the store counts from 0 again before this copy
// plays, so what it wins later is added to 0 (a merge against the old debt would cap the change).
inline void clearDebt(PrefsStore& s) {
    if (coins(s) < 0) s.setInt(kCoinsKey, 0);
}
inline void setCoins(PrefsStore& s, int balance) {
    const int stored = s.mergeInt(kCoinsKey, balance, kCoinsDefault);
    if (stored < 0) s.setInt(kCoinsKey, addToBalance(stored, 0));
}

inline std::string playerName(const PrefsStore& s) { return s.getString(kNameKey, kNameDefault); }
inline void setPlayerName(PrefsStore& s, const std::string& name) { s.setString(kNameKey, name); }

// "char" has two defaults: the front end and the player's runner read "no choice" (-1), the race
// manager and the shop read the first character (0).
inline int chosenCharOrNone(const PrefsStore& s) { return s.getInt(kCharKey, kNoCharacter); }
inline int chosenCharOrFirst(const PrefsStore& s) { return s.getInt(kCharKey, kFirstCharacter); }
inline void setChosenChar(PrefsStore& s, int charNo) { s.setInt(kCharKey, charNo); }

inline int unlockChar(const PrefsStore& s) { return s.getInt(kUnlockCharKey, kUnlockCharDefault); }
inline void setUnlockChar(PrefsStore& s, int itemNo) { s.setInt(kUnlockCharKey, itemNo); }

// Ownership keys: the shop item's scene-object name, letter for letter.
inline int ownershipValue(const PrefsStore& s, const std::string& itemName) {
    return s.getInt(itemName, kNotOwned);
}
inline bool owned(const PrefsStore& s, const std::string& itemName) { return ownershipValue(s, itemName) == kOwned; }
inline void setOwned(PrefsStore& s, const std::string& itemName) { s.setInt(itemName, kOwned); }

}  // namespace glyph::game::progress
