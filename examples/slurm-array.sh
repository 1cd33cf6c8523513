#!/bin/bash
# Converts every deck below one shared folder on several machines at once: each task of this
# Slurm job array converts its own share (--shard auto), and the tasks together convert every
# deck exactly once.
#
#   sbatch examples/slurm-array.sh                    # three tasks, as --array below says
#   sbatch --array=0-7 examples/slurm-array.sh        # eight
#   SOURCE=/nfs/decks/ DEST=/nfs/pictures sbatch --export=ALL examples/slurm-array.sh
#
#SBATCH --job-name=pictavo
#SBATCH --array=0-2
#SBATCH --cpus-per-task=2
#SBATCH --mem=4G
#SBATCH --output=pictavo-%A_%a.out

set -euo pipefail

# The folder of decks every node sees, the file mask (*.ppt also finds .pptx and .pptm) and
# where the pictures go; keep DEST out of SOURCE, so no task finds another's pictures.
SOURCE=${SOURCE:-/shared/talks/}
MASK=${MASK:-*.ppt}
DEST=${DEST:-/shared/pictures}
PICTAVO=${PICTAVO:-pictavo}

# Settings, logs and locks of this task alone, kept beside the pictures for a look afterwards.
# The office's profile goes to a node-local disk.
export PICTAVO_HOME="$DEST/.pictavo/task-$SLURM_ARRAY_TASK_ID"
export PICTAVO_OFFICE_PROFILE="${TMPDIR:-/tmp}/pictavo-office-${SLURM_JOB_ID:-$$}"

# --shard auto reads SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT; /s takes the sub-folders,
# which keep their layout below DEST. The exit code (the task's state) is the number of decks
# that failed; each failure is in the output file.
exec "$PICTAVO" --shard auto /s "/d:$DEST" "$SOURCE$MASK"
