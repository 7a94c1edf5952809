#pragma once
// Stand-ins for the world outside the game, shared by the tests and the
// benchmarks: chance and the player's browser.

#include "game/Game.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>
#include <deque>
#include <initializer_list>
#include <random>
#include <vector>

// The chance of `game` while this lives: the scripted draws first, in order;
// once the script runs dry either the quietest draw (n - 1: a tick makes no
// new symbol) or the draws of a generator with a fixed seed, so every run
// plays the same game.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(Game& game) : game_(game) { game_.SetRandomSource(this); }
    ScriptedRandom(Game& game, unsigned seed) : game_(game), seeded_(true), generator_(seed) {
        game_.SetRandomSource(this);
    }
    ~ScriptedRandom() override { game_.SetRandomSource(nullptr); }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    void Script(std::initializer_list<int> draws) { draws_.insert(draws_.end(), draws); }
    bool Dry() const { return draws_.empty(); }

    int Next(int n) override {
        if (!seeded_)
            Ranges.push_back(n);
        if (draws_.empty())
            return seeded_ ? std::uniform_int_distribution<int>(0, n - 1)(generator_) : n - 1;
        const int value = draws_.front();
        draws_.pop_front();
        if (value < 0 || value >= n)
            qFatal("scripted draw %d is outside 0..%d", value, n - 1);
        return value;
    }

    // Every range asked for, in order (kept by the quiet source only: a
    // seeded one plays long games).
    std::vector<int> Ranges;

private:
    Game& game_;
    bool seeded_ = false;
    std::mt19937 generator_;
    std::deque<int> draws_;
};

// Stands in for the player's browser: no test or benchmark ever starts a real
// one. Every page the game asks to open is kept.
class BrowserStandIn final : public QObject {
    Q_OBJECT
public:
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl"); }
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> Opened;
public slots:
    void openUrl(const QUrl& url) { Opened.append(url); }
};
