# Sourced by the measuring scripts, with $build and $blocks set: a private
# home in $world holding the largest project (effect.db) and its completed
# layout, removed when the script ends.
world=$(mktemp -d)
trap 'rm -rf "$world"' EXIT
mkdir -m 700 "$world/run"
mkdir -p "$world/config/Vk/HaloDraft" "$world/tmp"
"$build/bench/make_largest_project" "$world/effect.db" "$world/config/Vk/HaloDraft/BoxInformatin.ini" "$blocks"
