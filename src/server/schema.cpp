#include "server/schema.h"

#include "server/pg.h"

namespace boards {

namespace {

// players: one row per key. games: every submitted game with its replay and verdict. jobs: the
// games waiting for a verifier. bests: per mode and period, each player's best ranked game
// (the boards read only this). nonces and rate_counts: the request guards.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players (
  id text PRIMARY KEY,
  public_key text NOT NULL UNIQUE,
  name text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS games (
  id text PRIMARY KEY,
  player text NOT NULL REFERENCES players(id),
  mode text NOT NULL,
  rules text NOT NULL,
  claimed integer NOT NULL,
  replay text NOT NULL,
  frames integer NOT NULL,
  status text NOT NULL,
  reason text,
  score integer,
  submitted_at timestamptz NOT NULL DEFAULT now(),
  verified_at timestamptz
);
CREATE INDEX IF NOT EXISTS games_by_player ON games (player, submitted_at);
CREATE TABLE IF NOT EXISTS jobs (
  game text PRIMARY KEY REFERENCES games(id),
  queued_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS jobs_by_age ON jobs (queued_at);
CREATE TABLE IF NOT EXISTS bests (
  mode text NOT NULL,
  period text NOT NULL,
  player text NOT NULL,
  score integer NOT NULL,
  game text NOT NULL,
  at timestamptz NOT NULL,
  PRIMARY KEY (mode, period, player)
);
CREATE INDEX IF NOT EXISTS bests_rank ON bests (mode, period, score DESC, at, player);
CREATE TABLE IF NOT EXISTS achievements (
  player text NOT NULL,
  name text NOT NULL,
  unlocked_at timestamptz NOT NULL,
  PRIMARY KEY (player, name)
);
CREATE TABLE IF NOT EXISTS nonces (
  player text NOT NULL,
  nonce text NOT NULL,
  seen_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (player, nonce)
);
CREATE TABLE IF NOT EXISTS rate_counts (
  bucket text NOT NULL,
  minute bigint NOT NULL,
  hits integer NOT NULL,
  PRIMARY KEY (bucket, minute)
);
)SQL";

} // namespace

void ensureSchema(Connection& db) {
    Transaction t(db);
    db.exec("SELECT pg_advisory_xact_lock(7493021)");
    // Every start finds the tables there: PostgreSQL's notice of each one skipped is no news.
    db.exec("SET LOCAL client_min_messages = warning");
    db.script(kSchema);
    t.commit();
}

} // namespace boards
