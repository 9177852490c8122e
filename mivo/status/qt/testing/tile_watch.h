#pragma once

// What the status page showed, and when, for the tests that time it: a script that
// records in the page each tile's every new look with the browser's clock, and the same
// look worked out from a tile of the bench's events, so that an event can be matched with
// the moment the page showed it. The bench and the browser run on one machine and both
// stamp with the wall clock in milliseconds. Header-only test support.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>

namespace mivo::status::testing {

// Run in the page once it has loaded: from then on window.seen holds {key, at} for each
// tile whenever its port, MAC, step, progress or state changed, `at` being Date.now().
inline const QString kWatchTiles = R"(
  window.seen = [];
  const note = () => {
    for (const tile of document.querySelectorAll('.tile')) {
      const key = [tile.dataset.port, tile.querySelector('.tile-mac').textContent,
                   tile.querySelector('.tile-step-name').textContent,
                   tile.querySelector('.tile-progress').textContent,
                   tile.className].join('|');
      if (tile.lastKey !== key) {
        tile.lastKey = key;
        window.seen.push({key, at: Date.now()});
      }
    }
  };
  new MutationObserver(note).observe(document.getElementById('tiles'),
      {subtree: true, childList: true, characterData: true, attributes: true});
  note();
  true;
)";

// The key kWatchTiles records for `tile` as the API and the events give it (a port with
// a phone; the step and progress are shown only while it works).
inline std::string ShownKey(const QJsonObject& tile) {
  const QString state = tile.value("state").toString();
  const bool working = state == "working";
  const QJsonValue progress = tile.value("progress");
  return QStringLiteral("%1|%2|%3|%4|tile state-%5")
      .arg(tile.value("port").toInt())
      .arg(
          tile.value("mac").toString(), working ? tile.value("step").toString() : QString(),
          working && progress.isDouble() ? QStringLiteral("%1 %").arg(progress.toInt()) : QString(),
          state)
      .toStdString();
}

// When the page first showed `key` at `since` or later (the browser's Date.now()); 5 ms
// of leeway for the two clocks' rounding. nullopt when it never did.
inline std::optional<int64_t> ShownAt(const QJsonArray& seen, const std::string& key,
                                      int64_t since) {
  for (const QJsonValue& entry : seen) {
    const QJsonObject object = entry.toObject();
    if (object.value("key").toString().toStdString() == key &&
        object.value("at").toInteger() >= since - 5) {
      return object.value("at").toInteger();
    }
  }
  return std::nullopt;
}

}  // namespace mivo::status::testing
