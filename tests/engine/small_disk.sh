#!/bin/sh
# A 1 MB file system at DIR for the full-disk cases of the engine tests:
#   small_disk.sh mount DIR | umount DIR
# Without the right to mount, DIR stays an ordinary folder and the full-disk
# cases report it.
dir=$2
case "$1" in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" || mount -t tmpfs -o size=1m pavo_small_disk "$dir" 2>/dev/null ||
      echo "cannot mount a small file system at $dir" >&2 ;;
  umount)
    if mountpoint -q "$dir"; then umount "$dir"; fi ;;
esac
exit 0
