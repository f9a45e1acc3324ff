#!/usr/bin/env bash
# Starts a private CUPS server for the printing tests and gives it one queue,
# "PDF" on cups-pdf, as the default printer.
#
#   start-cups.sh DIR [OWNER_PID]
#
# DIR (created if missing) holds the configuration, spool, logs and the
# server's socket DIR/cups.sock. On success the server runs in the background,
# its process id is in DIR/cupsd.pid, and the last line printed is the value
# for CUPS_SERVER. Stop it with: kill "$(cat DIR/cupsd.pid)". With OWNER_PID
# the server also stops by itself once that process has gone (a test that
# crashed leaves no server behind).
# Exit 77 where CUPS or cups-pdf is not installed or we are not root, 1 on
# any other failure.
set -euo pipefail

dir=${1:?usage: start-cups.sh DIR [OWNER_PID]}
owner=${2:-}
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

for tool in cupsd lpadmin lpstat; do
  command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin
  command -v "$tool" >/dev/null 2>&1 || { echo "start-cups: $tool is not installed" >&2; exit 77; }
done
if [ ! -e /usr/lib/cups/backend/cups-pdf ] || [ ! -r "$ppd" ]; then
  echo "start-cups: printer-driver-cups-pdf is not installed" >&2
  exit 77
fi
# cups-pdf refuses to run unless the server started it as root.
if [ "$(id -u)" -ne 0 ]; then
  echo "start-cups: the cups-pdf queue needs the server to run as root" >&2
  exit 77
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
socket=$dir/cups.sock
# cupsd runs its filters as lp: they must reach the spool and the temp folder.
chmod 755 "$dir"
mkdir -p "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp"
chmod 1777 "$dir/tmp"

cat >"$dir/cupsd.conf" <<EOF
Listen $socket
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF

cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
SystemGroup root
User lp
Group lp
EOF

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
pid=$!
echo "$pid" >"$dir/cupsd.pid"

export CUPS_SERVER=$socket
for _ in $(seq 1 100); do
  lpstat -r 2>/dev/null | grep -q 'is running' && break
  kill -0 "$pid" 2>/dev/null || { echo "start-cups: cupsd exited:" >&2; cat "$dir/log/cupsd.out" >&2; exit 1; }
  sleep 0.1
done
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  echo "start-cups: cupsd did not answer" >&2
  kill "$pid"
  exit 1
fi

if [ -n "$owner" ]; then
  (
    while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 1; done
    kill "$pid" 2>/dev/null
  ) </dev/null >/dev/null 2>&1 &
fi

# -P installs the PPD directly (the lsb/... driver name needs cups-driverd).
lpadmin -p PDF -v cups-pdf:/ -E -P "$ppd" 2>/dev/null
lpadmin -d PDF
echo "$socket"
