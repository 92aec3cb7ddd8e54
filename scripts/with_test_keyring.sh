#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked, throw-away GNOME keyring, so the
# tests that talk to a real Secret Service can run. Without those tools the command runs as is (and
# those tests skip, saying why).
set -euo pipefail

if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "[keyring] dbus-run-session or gnome-keyring-daemon missing: Secret Service tests will skip"
    exec "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# An empty password creates no login keyring, so every write would fail: use a throw-away one.
dbus-run-session -- bash -c '
    printf %s kestrevan-tests | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' keyring "$@"
