#!/bin/sh
# Writes the package's copyright file: our own paragraphs, the word list's
# notice in full as taken from the wamerican package, and the Expat licence
# from LICENSE.
#   make-copyright.sh HEAD WORDLIST_NOTICE LICENSE OUTPUT
set -eu
head=$1 notice=$2 license=$3 out=$4
# A licence text in the copyright format: each line indented by one blank,
# empty lines written as " ."
indent() { sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'; }
{
  cat "$head"
  indent <"$notice"
  echo
  echo "License: Expat"
  # The licence's terms, without its title and copyright line.
  sed -n '/^Permission is hereby granted/,$p' "$license" | indent
} >"$out.new"
mv "$out.new" "$out"
