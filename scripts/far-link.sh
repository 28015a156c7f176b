#!/usr/bin/env bash
# A delayed link on this machine, for measuring how Korvalo behaves with its
# servers across a network. Needs root; no other machine is touched.
#   far-link.sh up RTT_MS DIR PORT...  a network namespace "kvfar" joined to
#                                      this one through two VDE hubs and a
#                                      wirefilter that delays each way by
#                                      half the round-trip time; each PORT of
#                                      127.0.0.1 is reachable from inside it
#                                      at 10.88.0.1:PORT
#   far-link.sh down DIR               takes it all down again
#   far-link.sh run COMMAND...         runs a command inside the namespace
# Connection strings for inside: SERVER=10.88.0.1 with the same ports.
set -euo pipefail

namespace=kvfar
near=10.88.0.1
far=10.88.0.2

usage() {
  sed -n '2,12p' "${BASH_SOURCE[0]}" >&2
  exit 2
}

down() {
  local dir=$1
  for pidfile in "$dir"/*.pid; do
    [[ -f "$pidfile" ]] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  # The forwarders' children, one per connection, may outlive the link.
  pkill -f "^socat TCP-LISTEN:[0-9]+,bind=$near," 2>/dev/null || true
  ip link del kvnear 2>/dev/null || true
  ip netns del "$namespace" 2>/dev/null || true
  rm -rf "$dir/near" "$dir/far"
}

up() {
  local rtt=$1 dir
  # The daemons leave the working folder: their sockets are named whole.
  mkdir -p "$2"
  dir=$(cd "$2" && pwd -P)
  shift 2
  [[ "$rtt" =~ ^[0-9]+$ ]] || usage
  ((EUID == 0)) || { echo "far-link: needs root (network namespaces, tap devices)" >&2; exit 1; }
  for tool in vde_switch wirefilter vde_plug2tap socat ip; do
    command -v "$tool" >/dev/null || { echo "far-link: $tool is missing (install-deps.sh --tests)" >&2; exit 1; }
  done
  down "$dir"
  ip netns add "$namespace"
  vde_switch --hub -s "$dir/near" -d -p "$dir/near-switch.pid"
  vde_switch --hub -s "$dir/far" -d -p "$dir/far-switch.pid"
  # -d delays each way: half the round trip.
  wirefilter -v "$dir/near:$dir/far" -d "$((rtt / 2))" --daemon -p "$dir/wirefilter.pid"
  ip tuntap add kvnear mode tap
  ip addr add "$near/24" dev kvnear
  ip link set kvnear up
  vde_plug2tap -s "$dir/near" -d -P "$dir/near-tap.pid" kvnear
  ip netns exec "$namespace" ip tuntap add kvfar mode tap
  ip netns exec "$namespace" ip addr add "$far/24" dev kvfar
  ip netns exec "$namespace" ip link set kvfar up
  ip netns exec "$namespace" ip link set lo up
  ip netns exec "$namespace" vde_plug2tap -s "$dir/far" -d -P "$dir/far-tap.pid" kvfar
  for port in "$@"; do
    socat "TCP-LISTEN:$port,bind=$near,fork,reuseaddr" "TCP:127.0.0.1:$port" &
    echo $! >"$dir/forward-$port.pid"
  done
  # The link carries a first packet once both taps are attached.
  for _ in $(seq 50); do
    if timeout 1 ip netns exec "$namespace" bash -c "exec 3<>/dev/tcp/$near/${1:-22}" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "far-link: the link does not carry" >&2
  exit 1
}

case "${1:-}" in
  up) [[ $# -ge 3 ]] || usage; shift; up "$@" ;;
  down) [[ $# -eq 2 ]] || usage; down "$2" ;;
  run) shift; exec ip netns exec "$namespace" "$@" ;;
  *) usage ;;
esac
