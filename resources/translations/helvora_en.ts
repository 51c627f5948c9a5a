<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CalibrationDialog</name>
    <message numerus="yes">
        <source>%n frames did not decode.</source>
        <translation>
            <numerusform>%n frame did not decode.</numerusform>
            <numerusform>%n frames did not decode.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>RMS reprojection error: %1 px over %n views.</source>
        <translation>
            <numerusform>RMS reprojection error: %1 px over %n view.</numerusform>
            <numerusform>RMS reprojection error: %1 px over %n views.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Lens calibration stored; %n corrected samples were corrected again through it.</source>
        <translation>
            <numerusform>Lens calibration stored; %n corrected sample was corrected again through it.</numerusform>
            <numerusform>Lens calibration stored; %n corrected samples were corrected again through it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Lens calibration removed; %n corrected samples were corrected again as through an ideal lens.</source>
        <translation>
            <numerusform>Lens calibration removed; %n corrected sample was corrected again as through an ideal lens.</numerusform>
            <numerusform>Lens calibration removed; %n corrected samples were corrected again as through an ideal lens.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The project&apos;s lens calibration: %n views of the board %1 (inner corners, square in mm), RMS reprojection error %2 px, for pictures of %3 x %4 pixels, made %5.</source>
        <translation>
            <numerusform>The project&apos;s lens calibration: %n view of the board %1 (inner corners, square in mm), RMS reprojection error %2 px, for pictures of %3 x %4 pixels, made %5.</numerusform>
            <numerusform>The project&apos;s lens calibration: %n views of the board %1 (inner corners, square in mm), RMS reprojection error %2 px, for pictures of %3 x %4 pixels, made %5.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> frames</source>
        <comment>after a count of frames</comment>
        <translation>
            <numerusform> frame</numerusform>
            <numerusform> frames</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CyclesExportDialog</name>
    <message numerus="yes">
        <source>%n cycle(s) of the file had no samples (they were deleted) and were written with empty cells: %1.</source>
        <translation>
            <numerusform>%n cycle of the file had no samples (they were deleted) and was written with empty cells: %1.</numerusform>
            <numerusform>%n cycles of the file had no samples (they were deleted) and were written with empty cells: %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CyclesTab</name>
    <message numerus="yes">
        <source>%n cycles proposed (dashed), one per revolution at the period of %1: %2 min (false-alarm probability %3). Accept stores them as the plant&apos;s cycles.</source>
        <translation>
            <numerusform>%n cycle proposed (dashed), one per revolution at the period of %1: %2 min (false-alarm probability %3). Accept stores it as the plant&apos;s cycle.</numerusform>
            <numerusform>%n cycles proposed (dashed), one per revolution at the period of %1: %2 min (false-alarm probability %3). Accept stores them as the plant&apos;s cycles.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The plant has %n cycles. Replace them by the %1 proposed cycles? (One step of Undo takes back both.)</source>
        <translation>
            <numerusform>The plant has %n cycle. Replace it by the %1 proposed cycles? (One step of Undo takes back both.)</numerusform>
            <numerusform>The plant has %n cycles. Replace them by the %1 proposed cycles? (One step of Undo takes back both.)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cycles stored.</source>
        <translation>
            <numerusform>%n cycle stored.</numerusform>
            <numerusform>%n cycles stored.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FrameDating</name>
    <message numerus="yes">
        <source>Capture times moved by %1 s; %n samples re-dated.</source>
        <translation>
            <numerusform>Capture times moved by %1 s; %n sample re-dated.</numerusform>
            <numerusform>Capture times moved by %1 s; %n samples re-dated.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>store capture times of %n photos</source>
        <translation>
            <numerusform>store capture times of %n photo</numerusform>
            <numerusform>store capture times of %n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Frames are dated by the capture times of the photos; %n samples re-dated.</source>
        <translation>
            <numerusform>Frames are dated by the capture times of the photos; %n sample re-dated.</numerusform>
            <numerusform>Frames are dated by the capture times of the photos; %n samples re-dated.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProjectStore</name>
    <message numerus="yes">
        <source>remove %n samples</source>
        <translation>
            <numerusform>remove %n sample</numerusform>
            <numerusform>remove %n samples</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>remove %n plants</source>
        <translation>
            <numerusform>remove %n plant</numerusform>
            <numerusform>remove %n plants</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>remove %n cycles</source>
        <translation>
            <numerusform>remove %n cycle</numerusform>
            <numerusform>remove %n cycles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>remove %n zoom changes</source>
        <translation>
            <numerusform>remove %n zoom change</numerusform>
            <numerusform>remove %n zoom changes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>replace the cycles of %1 by %n cycles</source>
        <translation>
            <numerusform>replace the cycles of %1 by %n cycle</numerusform>
            <numerusform>replace the cycles of %1 by %n cycles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>add %n cycles to %1</source>
        <translation>
            <numerusform>add %n cycle to %1</numerusform>
            <numerusform>add %n cycles to %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message numerus="yes">
        <source>fix timestamp of %n samples</source>
        <translation>
            <numerusform>fix timestamp of %n sample</numerusform>
            <numerusform>fix timestamp of %n samples</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>store capture times of %n photos</source>
        <translation>
            <numerusform>store capture times of %n photo</numerusform>
            <numerusform>store capture times of %n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>re-date %n samples</source>
        <translation>
            <numerusform>re-date %n sample</numerusform>
            <numerusform>re-date %n samples</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SamplesTab</name>
    <message numerus="yes">
        <source>Video indexed: %n frames</source>
        <translation>
            <numerusform>Video indexed: %n frame</numerusform>
            <numerusform>Video indexed: %n frames</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The time stamps changed. Give the %n samples of this project the dates of their frames by the new time stamps?</source>
        <translation>
            <numerusform>The time stamps changed. Give the sample of this project the date of its frame by the new time stamps?</numerusform>
            <numerusform>The time stamps changed. Give the %n samples of this project the dates of their frames by the new time stamps?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Removing %n samples and compacting the project file...</source>
        <translation>
            <numerusform>Removing %n sample and compacting the project file...</numerusform>
            <numerusform>Removing %n samples and compacting the project file...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tracking %n plants from frame %1...</source>
        <translation>
            <numerusform>Tracking %n plant from frame %1...</numerusform>
            <numerusform>Tracking %n plants from frame %1...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tracking: frame %1 of %2, %n samples stored. Shift+T or Stop ends it.</source>
        <translation>
            <numerusform>Tracking: frame %1 of %2, %n sample stored. Shift+T or Stop ends it.</numerusform>
            <numerusform>Tracking: frame %1 of %2, %n samples stored. Shift+T or Stop ends it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tracking: frame %1 of %2, %n samples stored. T or Stop ends it.</source>
        <translation>
            <numerusform>Tracking: frame %1 of %2, %n sample stored. T or Stop ends it.</numerusform>
            <numerusform>Tracking: frame %1 of %2, %n samples stored. T or Stop ends it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tracking of %1 plants ended: %n samples stored, %2 stopped early.</source>
        <translation>
            <numerusform>Tracking of %1 plants ended: %n sample stored, %2 stopped early.</numerusform>
            <numerusform>Tracking of %1 plants ended: %n samples stored, %2 stopped early.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n samples stored</source>
        <translation>
            <numerusform>%n sample stored</numerusform>
            <numerusform>%n samples stored</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SummaryDialog</name>
    <message numerus="yes">
        <source>Finding the periods of %n plants...</source>
        <translation>
            <numerusform>Finding the periods of %n plant...</numerusform>
            <numerusform>Finding the periods of %n plants...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n plants: their stored cycles summed up (as the cycles export computes them) and the periods their periodograms claim (false-alarm probability 0.05 or less). Empty cells: nothing to report.</source>
        <translation>
            <numerusform>%n plant: its stored cycles summed up (as the cycles export computes them) and the periods its periodograms claim (false-alarm probability 0.05 or less). Empty cells: nothing to report.</numerusform>
            <numerusform>%n plants: their stored cycles summed up (as the cycles export computes them) and the periods their periodograms claim (false-alarm probability 0.05 or less). Empty cells: nothing to report.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TimestampPopup</name>
    <message numerus="yes">
        <source>A frame&apos;s date is the first frame&apos;s date plus its number times the time between frames: %n of the photos carry no capture time.</source>
        <translation>
            <numerusform>A frame&apos;s date is the first frame&apos;s date plus its number times the time between frames: %n photo carries no capture time.</numerusform>
            <numerusform>A frame&apos;s date is the first frame&apos;s date plus its number times the time between frames: %n of the photos carry no capture time.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TrackingController</name>
    <message numerus="yes">
        <source>track %n samples</source>
        <translation>
            <numerusform>track %n sample</numerusform>
            <numerusform>track %n samples</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>track %1 plants, %n samples</source>
        <translation>
            <numerusform>track %1 plants, %n sample</numerusform>
            <numerusform>track %1 plants, %n samples</numerusform>
        </translation>
    </message>
</context>
</TS>
