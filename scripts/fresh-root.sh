#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves the README's two commands on a fresh Debian: for each account asked
# for, makes a minimal root of RELEASE with mmdebstrap, enters it with mount
# and pid namespaces of its own (its own /dev, /proc, /dev/shm, /run and /tmp;
# nothing of the host's bind-mounted), clones this checkout's committed HEAD
# into ~/ponto-eletronico, runs `bash scripts/run.sh` (built and started: the
# program still runs 5 s after it was exec'd, offscreen), `bash
# scripts/test.sh` (every test passes) and `bash scripts/undo-setup.sh -y`
# (what stays is listed), and prints a table with times and package counts.
#   bash scripts/fresh-root.sh RELEASE [root|user|nosudo|both|all]   (as root)
# root    as root, from /root/ponto-eletronico;
# user    as a plain user with sudo (no password asked);
# nosudo  as a plain user on a root without sudo: each command must stop with
#         the set-up's line to run as root, which is then run as root, and
#         the command again; the undo is run as root too;
# both    root, then user (the default); all: root, user, then nosudo.
# The roots go to $FRESH_ROOT_DIR (/var/tmp/ponto-fresh unless told), one per
# account; a root whose run failed is kept with its logs under
# var/log/fresh-root/, a root that passed is removed (FRESH_ROOT_KEEP=1 keeps
# it). Packages come from the mirror the host's apt uses.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
self=$here/scripts/fresh-root.sh
user=ana
uid=1000

# ---- inside the fresh root (pid 1 of its own pid namespace) ----------------

# Runs a command as the account under test, with a login's environment; with
# AS_EXEC set, in place of the calling (sub)shell, so that its $! is the command.
as_account() {
  local x=${AS_EXEC:+exec}
  if [ "$1" = root ]; then
    shift
    $x env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -c "cd ~ && $*"
  else
    shift
    # setpriv execs (no child of its own).
    $x setpriv --reuid=$uid --regid=$uid --init-groups --reset-env \
      env LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/$uid bash -c "cd ~ && $*"
  fi
}

say() { echo "fresh-root $(date +%T): $*" >&2; }

packages() { dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }

# The apt figures of what a command installed: "171 MB/709 MB" (download/disk).
apt_figures() {
  local get disk
  get=$(sed -n 's/^Need to get \(.*\) of archives\./\1/p' "$1" | tail -1)
  disk=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p' "$1" | tail -1)
  echo "${get:--}/${disk:--}"
}

row() { printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>/var/log/fresh-root/summary.tsv; }

# run.sh passes when what it finally execs is build/app/ponto and that is still
# running 5 s later (offscreen: there is no display here).
step_run() {
  local who=$1 log=/var/log/fresh-root/$1-run.log pid start end n0 n1 result status
  say "$who: bash scripts/run.sh"
  n0=$(packages); start=$(date +%s)
  AS_EXEC=1 as_account "$who" "cd ponto-eletronico && QT_QPA_PLATFORM=offscreen exec bash scripts/run.sh" >"$log" 2>&1 &
  pid=$!
  result="✘ ended before the program started"
  while kill -0 "$pid" 2>/dev/null; do
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in
      */ponto-eletronico/build/app/ponto)
        end=$(date +%s)
        sleep 5
        if kill -0 "$pid" 2>/dev/null; then
          result="✔ started"
          kill "$pid"
        fi
        break
        ;;
    esac
    sleep 0.5
  done
  status=0; wait "$pid" || status=$?
  [ -n "${end:-}" ] || end=$(date +%s)
  case $result in ✘*) result="$result (status $status)" ;; esac
  n1=$(packages)
  row "$who" run.sh "$result, $(grep -c 'warning:' "$log" || true) warnings" "$((end - start)) s" \
    "$n0 → $n1" "$(apt_figures "$log")" "$log"
  case $result in ✔*) return 0 ;; *) return 1 ;; esac
}

step_test() {
  local who=$1 log=/var/log/fresh-root/$1-test.log start end n0 n1 result status=0
  say "$who: bash scripts/test.sh"
  n0=$(packages); start=$(date +%s)
  as_account "$who" "cd ponto-eletronico && bash scripts/test.sh" >"$log" 2>&1 || status=$?
  end=$(date +%s); n1=$(packages)
  result=$(sed -n 's/^\([0-9]*\)% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 \3/p' "$log" | tail -1)
  if [ -n "$result" ]; then
    set -- $result
    result="$(($2 - $1))/$2"
    [ "$status" -eq 0 ] && result="✔ $result" || result="✘ $result: $(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log" | tr '\n' ' ')"
  else
    result="✘ status $status before ctest"
  fi
  # The login screen's list, which the window managers' packages add to.
  result="$result; login sessions: $(awk '/^\[/ { group = $0 } group == "[Desktop Entry]" && /^Name=/ { print substr($0, 6) }' \
    /usr/share/xsessions/*.desktop /usr/share/wayland-sessions/*.desktop 2>/dev/null | paste -sd , -)"
  # What the tests left in /tmp but a failure's artifacts.
  result="$result; left in /tmp: $(find /tmp -mindepth 1 -maxdepth 1 ! -name 'ponto-e2e-*' -printf '%f (%u) ' | grep . || echo nothing)"
  row "$who" test.sh "$result" "$((end - start)) s" "$n0 → $n1" "$(apt_figures "$log")" "$log"
  # The e2e tests leave a failure's logs and screenshots in /tmp, which ends
  # with this root's namespaces: keep them beside the step's log.
  cp -a /tmp/ponto-e2e-* /var/log/fresh-root/ 2>/dev/null || true
  [ "$status" -eq 0 ]
}

# Without sudo a command must stop before building with the set-up's line to
# run as root; the line is then run as root, as the message says, and the
# command again.
step_nosudo() {
  local cmd=$1 log=/var/log/fresh-root/nosudo-$1-refused.log line start end status=0 n0 n1
  say "nosudo: bash scripts/$cmd, refused without sudo"
  n0=$(packages); start=$(date +%s)
  as_account user "cd ponto-eletronico && bash scripts/$cmd" >"$log" 2>&1 || status=$?
  line=$(sed -n 's/^  \(bash .*\/scripts\/setup\.sh [a-z]*\)$/\1/p' "$log")
  if [ "$status" -ne 1 ] || [ -z "$line" ]; then
    row nosudo "$cmd" "✘ status $status, line to run as root: ${line:-none}" - "$n0" - "$log"
    return 1
  fi
  as_account root "$line" >>"$log" 2>&1
  end=$(date +%s); n1=$(packages)
  row nosudo "$cmd" "refused, status 1, its line run as root" "$((end - start)) s" \
    "$n0 → $n1" "$(apt_figures "$log")" "$log"
}

# The README's undo: back to the packages of the fresh root, but for what it
# says stays. Without sudo, as root.
step_undo() {
  local who=$1 log=/var/log/fresh-root/$1-undo.log start end n0 n1 status=0 stays
  say "$who: bash scripts/undo-setup.sh -y"
  n0=$(packages); start=$(date +%s)
  if [ "$who" = nosudo ]; then
    as_account root "bash /home/$user/ponto-eletronico/scripts/undo-setup.sh -y"
  else
    as_account "$who" "cd ponto-eletronico && bash scripts/undo-setup.sh -y"
  fi >"$log" 2>&1 || status=$?
  end=$(date +%s); n1=$(packages)
  stays=$(sed -n 's/^undo-setup.sh: .* kept by apt: //p' "$log")
  row "$who" undo-setup.sh "$([ "$status" -eq 0 ] && echo ✔ || echo "✘ status $status")${stays:+, staying: $stays}" \
    "$((end - start)) s" "$n0 → $n1" - "$log"
  [ "$status" -eq 0 ]
}

inside() {
  local account=$1 ok=0
  mkdir -p /var/log/fresh-root
  : >/var/log/fresh-root/summary.tsv
  if [ "$account" = root ]; then
    as_account root "git clone -q /opt/ponto.git ponto-eletronico"
    step_run root || ok=1
    step_test root || ok=1
    step_undo root || ok=1
  else
    if [ "$account" = user ]; then
      useradd -m -s /bin/bash -u $uid -G sudo $user
      # A user "with sudo" who is asked for no password: there is nobody here to type it.
      echo "$user ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/$user
      chmod 0440 /etc/sudoers.d/$user
    else
      useradd -m -s /bin/bash -u $uid $user
    fi
    # What a login would have made: the user's runtime folder.
    install -d -m 0700 -o $uid -g $uid /run/user/$uid
    as_account user "git clone -q /opt/ponto.git ponto-eletronico"
    if [ "$account" = user ]; then
      step_run user || ok=1
      step_test user || ok=1
      step_undo user || ok=1
    else
      { step_nosudo run.sh && step_run user && step_nosudo test.sh && step_test user; } || ok=1
      step_undo nosudo || ok=1
    fi
  fi
  return $ok
}

# ---- entering: new mount and pid namespaces, fresh kernel file systems -----

enter() {
  local root=$1 account=$2
  mount --make-rprivate /
  mount --bind "$root" "$root"
  mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
  mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
  mount -t tmpfs -o nosuid,mode=0755,size=64m dev "$root/dev"
  mknod -m 0666 "$root/dev/null" c 1 3
  mknod -m 0666 "$root/dev/zero" c 1 5
  mknod -m 0666 "$root/dev/full" c 1 7
  mknod -m 0666 "$root/dev/random" c 1 8
  mknod -m 0666 "$root/dev/urandom" c 1 9
  mknod -m 0666 "$root/dev/tty" c 5 0
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
  mount -t tmpfs -o nosuid,nodev,mode=0755 run "$root/run"
  mount -t tmpfs -o nosuid,nodev,mode=1777 tmp "$root/tmp"
  # pivot_root rather than chroot: in a chroot the kernel refuses the user
  # namespaces the Wayland tests make.
  cd "$root"
  mkdir -p .old-root
  pivot_root . .old-root
  umount -l /.old-root
  rmdir /.old-root
  cd /
  exec bash /opt/fresh-root.sh --inside "$account"
}

# ---- on the host -----------------------------------------------------------

mirror_of() {
  # The host's mirror for a path (debian or debian-security): the first
  # matching URI of its apt sources, deb.debian.org when there is none.
  local uri
  uri=$(grep -rhoE "https?://[^ ]+/$1/?( |$)" /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null \
    | grep -v '^#' | head -1 | tr -d ' ')
  echo "${uri:-http://deb.debian.org/$1}"
}

one_root() {
  local release=$1 account=$2 root=$3 include=git,ca-certificates start status=0
  [ "$account" = user ] && include=$include,sudo
  # Another run on the same root would have it deleted under its feet.
  exec 9>"$root.lock"
  flock -n 9 || { echo "fresh-root: $root is in use by another run" >&2; return 1; }
  rm -rf "$root"
  mkdir -p "$root"
  start=$(date +%s)
  say "$account: mmdebstrap $release into $root"
  # Its own device nodes (mknod) and no mount of the host's /dev.
  mmdebstrap --quiet --mode=root --variant=minbase --include=$include --skip=chroot/mount/dev \
    "$release" "$root" \
    "deb $(mirror_of debian) $release main" \
    "deb $(mirror_of debian) $release-updates main" \
    "deb $(mirror_of debian-security) $release-security main" >"$root.mmdebstrap.log" 2>&1 || {
    echo "fresh-root: mmdebstrap $release failed, see $root.mmdebstrap.log" >&2
    return 1
  }
  grep -q localhost "$root/etc/hosts" 2>/dev/null || printf '127.0.0.1\tlocalhost\n::1\tlocalhost\n' >>"$root/etc/hosts"
  git clone -q --bare --no-local "$here" "$root/opt/ponto.git"
  # The user's own, as a remote would be: git refuses a repository owned by another.
  [ "$account" = root ] || chown -R $uid:$uid "$root/opt/ponto.git"
  cp "$self" "$root/opt/fresh-root.sh"
  echo "$account: root made in $(($(date +%s) - start)) s ($(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}\n' | grep -c '^ii') packages)" \
    >"$root/var/log/made.txt"
  unshare --mount --pid --fork --propagation private bash "$self" --enter "$root" "$account" || status=$?
  return $status
}

main() {
  local release=${1:?usage: bash scripts/fresh-root.sh RELEASE [root|user|nosudo|both|all]}
  local which=${2:-both} accounts dir=${FRESH_ROOT_DIR:-/var/tmp/ponto-fresh} failed=0 a root start status commit
  case $which in
    root | user | nosudo) accounts=("$which") ;;
    both) accounts=(root user) ;;
    all) accounts=(root user nosudo) ;;
    *) echo "usage: bash scripts/fresh-root.sh RELEASE [root|user|nosudo|both|all]" >&2; exit 2 ;;
  esac
  [ "$(id -u)" -eq 0 ] || { echo "fresh-root: run it as root (it makes roots and namespaces)" >&2; exit 2; }
  if ! command -v mmdebstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap
  fi
  [ -z "$(git -C "$here" status --porcelain --untracked-files=no)" ] ||
    echo "fresh-root: uncommitted changes are not in the clone; testing $(git -C "$here" rev-parse --short HEAD)" >&2
  commit=$(git -C "$here" rev-parse --short HEAD)
  mkdir -p "$dir"
  for a in "${accounts[@]}"; do
    root=$dir/$release-$a
    start=$(date +%s)
    status=0
    one_root "$release" "$a" "$root" || status=$?
    echo "$(cat "$root/var/log/made.txt" 2>/dev/null); all in $(($(date +%s) - start)) s" >"$root.made.txt"
    cp "$root/var/log/fresh-root/summary.tsv" "$root.summary.tsv" 2>/dev/null || : >"$root.summary.tsv"
    if [ $status -ne 0 ]; then
      failed=1
    elif [ "${FRESH_ROOT_KEEP:-0}" != 1 ]; then
      rm -rf "$root"
    fi
  done
  echo
  echo "Debian $release, commit $commit"
  for a in "${accounts[@]}"; do cat "$dir/$release-$a.made.txt"; done
  {
    printf 'account\tcommand\tresult\ttime\tpackages\tdownload/disk\tlog (in the root)\n'
    for a in "${accounts[@]}"; do cat "$dir/$release-$a.summary.tsv" 2>/dev/null; done
  } | column -t -s $'\t'
  [ $failed -eq 0 ] && echo "fresh-root: $release passed" || echo "fresh-root: $release FAILED; roots kept under $dir" >&2
  return $failed
}

case ${1:-} in
  --inside) inside "$2" ;;
  --enter) enter "$2" "$3" ;;
  *) main "$@" ;;
esac
