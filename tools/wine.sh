#!/bin/sh
# Runs a Windows program under Wine. Now and then Wine fails to start ("failed to map the shared
# user data") when the kernel has placed one of the process's mappings at random where Wine needs
# its own; without address randomization that cannot happen. Where randomization can't be turned
# off (a container that forbids it), Wine runs as it is.
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R wine "$@"
fi
exec wine "$@"
