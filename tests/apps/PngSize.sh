# Sourced by the end-to-end scripts that check PNG files (they define fail).
# png_size FILE: prints "W H" from the IHDR chunk; fails for a file that is
# not a PNG.
png_size() {
  head -c 8 "$1" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "$1 is not a PNG"
  od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4, $7 * 256 + $8}'
}
