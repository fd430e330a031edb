#!/usr/bin/env bash
# Prints the folder of Debian's bzip2 sources, unpacking them first if needed.
exec bash "$(dirname "$0")/fetch-source.sh" bzip2 "$@"
