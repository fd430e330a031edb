#!/bin/sh
# A 1 MB file system at DIR for the full-disk cases of the engine tests:
#   small_disk.sh mount DIR | umount DIR
# Without the right to mount, DIR stays an ordinary folder, DIR.unavailable
# says why, and the full-disk cases are left out.
dir=$2
case "$1" in
  mount)
    mkdir -p "$dir"
    rm -f "$dir.unavailable"
    if ! mountpoint -q "$dir" && ! mount -t tmpfs -o size=1m pavo_small_disk "$dir" 2>/dev/null; then
      echo "cannot mount a small file system at $dir: the full-disk cases are left out" | tee "$dir.unavailable" >&2
    fi ;;
  umount)
    if mountpoint -q "$dir"; then umount "$dir"; fi ;;
esac
exit 0
