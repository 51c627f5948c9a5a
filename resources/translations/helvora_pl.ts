<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
    <context>
        <name>BusyWork</name>
        <message>
            <source>Please wait</source>
            <translation>Proszę czekać</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Zatrzymaj</translation>
        </message>
        <message>
            <source>Stopping...</source>
            <translation>Zatrzymywanie...</translation>
        </message>
        <message>
            <source>Stop (or Escape) ends this work; until then the window waits.</source>
            <translation>Zatrzymaj (lub Escape) przerywa tę pracę; do tego czasu okno czeka.</translation>
        </message>
    </context>
    <context>
        <name>CalibrationDialog</name>
        <message>
            <source>Lens calibration</source>
            <translation>Kalibracja obiektywu</translation>
        </message>
        <message>
            <source>Pictures of a checkerboard</source>
            <translation>Zdjęcia szachownicy</translation>
        </message>
        <message>
            <source>Source:</source>
            <translation>Źródło:</translation>
        </message>
        <message>
            <source>a folder of photos or a video of the board</source>
            <translation>folder zdjęć lub film z szachownicą</translation>
        </message>
        <message>
            <source>Folder of photos...</source>
            <translation>Folder zdjęć...</translation>
        </message>
        <message>
            <source>Video...</source>
            <translation>Film...</translation>
        </message>
        <message>
            <source>Board:</source>
            <translation>Szachownica:</translation>
        </message>
        <message>
            <source>Inner corners (where four squares meet) along a row</source>
            <translation>Narożniki wewnętrzne (tam, gdzie stykają się cztery pola) wzdłuż wiersza</translation>
        </message>
        <message>
            <source>Inner corners (where four squares meet) along a column</source>
            <translation>Narożniki wewnętrzne (tam, gdzie stykają się cztery pola) wzdłuż kolumny</translation>
        </message>
        <message>
            <source>inner corners, squares of</source>
            <translation>narożników wewnętrznych, pola o boku</translation>
        </message>
        <message>
            <source>The side of one printed square, measured on the board</source>
            <translation>Bok jednego wydrukowanego pola, zmierzony na szachownicy</translation>
        </message>
        <message>
            <source> mm</source>
            <translation> mm</translation>
        </message>
        <message>
            <source>Frames:</source>
            <translation>Klatki:</translation>
        </message>
        <message>
            <source>from</source>
            <translation>od</translation>
        </message>
        <message>
            <source>to</source>
            <translation>do</translation>
        </message>
        <message>
            <source>the last</source>
            <translation>ostatniej</translation>
        </message>
        <message>
            <source>every</source>
            <translation>co</translation>
        </message>
        <message>
            <source>Find the board and calibrate</source>
            <translation>Znajdź szachownicę i skalibruj</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Zatrzymaj</translation>
        </message>
        <message>
            <source>Save calibration</source>
            <translation>Zapisz kalibrację</translation>
        </message>
        <message>
            <source>Remove the project's calibration</source>
            <translation>Usuń kalibrację projektu</translation>
        </message>
        <message>
            <source>Choose the folder of photos of the board</source>
            <translation>Wybierz folder ze zdjęciami szachownicy</translation>
        </message>
        <message>
            <source>Choose the video of the board</source>
            <translation>Wybierz film z szachownicą</translation>
        </message>
        <message>
            <source>No pictures chosen</source>
            <translation>Nie wybrano zdjęć</translation>
        </message>
        <message>
            <source>Choose a folder of photos or a video of the checkerboard first.</source>
            <translation>Najpierw wybierz folder zdjęć lub film z szachownicą.</translation>
        </message>
        <message>
            <source>Opening %1...</source>
            <translation>Otwieranie %1...</translation>
        </message>
        <message>
            <source>Stopping...</source>
            <translation>Zatrzymywanie...</translation>
        </message>
        <message>
            <source>Drawing the views used: %1 of %2</source>
            <translation>Rysowanie użytych widoków: %1 z %2</translation>
        </message>
        <message>
            <source>Looking for the board: frame %1 of %2</source>
            <translation>Szukanie szachownicy: klatka %1 z %2</translation>
        </message>
        <message>
            <source>Stopped: nothing was calibrated.</source>
            <translation>Zatrzymano: niczego nie skalibrowano.</translation>
        </message>
        <message>
            <source>No calibration: %1</source>
            <translation>Brak kalibracji: %1</translation>
        </message>
        <message>
            <source>no %1 board found in the first %2 pictures: count the inner corners (squares minus one each way)</source>
            <translation>nie znaleziono szachownicy %1 na pierwszych %2 zdjęciach: policz narożniki wewnętrzne (w każdą stronę o jeden mniej niż pól)</translation>
        </message>
        <message>
            <source>the board is nearly parallel to the sensor in every view (tilted %1 degrees at most; at least %2 are needed): film it tilted by 20 to 45 degrees towards different sides</source>
            <translation>na każdym ujęciu szachownica jest prawie równoległa do matrycy (nachylona najwyżej o %1 stopnia; potrzeba co najmniej %2): sfilmuj ją nachyloną o 20 do 45 stopni w różne strony</translation>
        </message>
        <message>
            <source>the views leave the focal length uncertain (fx %1 px, give or take %2): film more views with the board tilted by 20 to 45 degrees towards different sides</source>
            <translation>ujęcia nie wyznaczają ogniskowej (fx %1 px, plus minus %2): sfilmuj więcej ujęć z szachownicą nachyloną o 20 do 45 stopni w różne strony</translation>
        </message>
        <message>
            <source>the distortion found folds the picture back on itself %1% of the way from its centre to a corner, as no lens does: film more views with the board near the picture's edges and corners, tilted towards different sides</source>
            <translation>znalezione zniekształcenie zawija obraz na siebie w %1% drogi od środka do narożnika, czego nie robi żaden obiektyw: sfilmuj więcej ujęć z szachownicą przy krawędziach i w narożnikach obrazu, nachyloną w różne strony</translation>
        </message>
        <message>
            <source>the lens's centre (cx %1, cy %2 px) lies outside the picture of %3 x %4 pixels: film more views with the board tilted towards different sides and near the picture's edges</source>
            <translation>środek obiektywu (cx %1, cy %2 px) leży poza obrazem %3 x %4 pikseli: sfilmuj więcej ujęć z szachownicą nachyloną w różne strony i przy krawędziach obrazu</translation>
        </message>
        <message>
            <source>The board was found in %1 of %2 frames: %3.</source>
            <translation>Szachownicę znaleziono na %1 z %2 klatek: %3.</translation>
        </message>
        <message numerus="yes">
            <source>%n frames did not decode.</source>
            <translation>
                <numerusform>%n klatka nie dała się zdekodować.</numerusform>
                <numerusform>%n klatki nie dały się zdekodować.</numerusform>
                <numerusform>%n klatek nie dało się zdekodować.</numerusform>
            </translation>
        </message>
        <message>
            <source>Frame %1
error %2 px</source>
            <translation>Klatka %1
błąd %2 px</translation>
        </message>
        <message numerus="yes">
            <source>RMS reprojection error: %1 px over %n views.</source>
            <translation>
                <numerusform>Błąd reprojekcji RMS: %1 px z %n widoku.</numerusform>
                <numerusform>Błąd reprojekcji RMS: %1 px z %n widoków.</numerusform>
                <numerusform>Błąd reprojekcji RMS: %1 px z %n widoków.</numerusform>
            </translation>
        </message>
        <message>
            <source>The board's corners reach %1% of the picture.</source>
            <translation>Narożniki szachownicy sięgają %1% obrazu.</translation>
        </message>
        <message>
            <source>Camera matrix: fx %1, fy %2, cx %3, cy %4 px; distortion: k1 %5, k2 %6, p1 %7, p2 %8, k3 %9.</source>
            <translation>Macierz kamery: fx %1, fy %2, cx %3, cy %4 px; dystorsja: k1 %5, k2 %6, p1 %7, p2 %8, k3 %9.</translation>
        </message>
        <message>
            <source>The error is above 0.5 px: blurred pictures, a bent board, a wrong corner count or a board that moved? Taking the pictures again may give a better lens.</source>
            <translation>Błąd przekracza 0,5 px: nieostre zdjęcia, wygięta szachownica, zła liczba narożników albo poruszona szachownica? Ponowne zdjęcia mogą dać lepszy model obiektywu.</translation>
        </message>
        <message>
            <source>The board reached little of the picture: the lens is known only where the board was. Pictures with the board near the edges and corners give a better lens.</source>
            <translation>Szachownica objęła niewielką część obrazu: obiektyw jest znany tylko tam, gdzie była szachownica. Zdjęcia z szachownicą przy krawędziach i w rogach dadzą lepszy model obiektywu.</translation>
        </message>
        <message>
            <source>Storing the lens calibration...</source>
            <translation>Zapisywanie kalibracji obiektywu...</translation>
        </message>
        <message>
            <source>Lens calibration not stored</source>
            <translation>Nie zapisano kalibracji obiektywu</translation>
        </message>
        <message numerus="yes">
            <source>Lens calibration stored; %n corrected samples were corrected again through it.</source>
            <translation>
                <numerusform>Zapisano kalibrację obiektywu; %n skorygowaną próbkę skorygowano ponownie przez ten obiektyw.</numerusform>
                <numerusform>Zapisano kalibrację obiektywu; %n skorygowane próbki skorygowano ponownie przez ten obiektyw.</numerusform>
                <numerusform>Zapisano kalibrację obiektywu; %n skorygowanych próbek skorygowano ponownie przez ten obiektyw.</numerusform>
            </translation>
        </message>
        <message>
            <source>Removing the lens calibration...</source>
            <translation>Usuwanie kalibracji obiektywu...</translation>
        </message>
        <message>
            <source>Lens calibration not removed</source>
            <translation>Nie usunięto kalibracji obiektywu</translation>
        </message>
        <message numerus="yes">
            <source>Lens calibration removed; %n corrected samples were corrected again as through an ideal lens.</source>
            <translation>
                <numerusform>Usunięto kalibrację obiektywu; %n skorygowaną próbkę skorygowano ponownie jak przez idealny obiektyw.</numerusform>
                <numerusform>Usunięto kalibrację obiektywu; %n skorygowane próbki skorygowano ponownie jak przez idealny obiektyw.</numerusform>
                <numerusform>Usunięto kalibrację obiektywu; %n skorygowanych próbek skorygowano ponownie jak przez idealny obiektyw.</numerusform>
            </translation>
        </message>
        <message>
            <source>The project's lens calibration cannot be read: %1</source>
            <translation>Nie można odczytać kalibracji obiektywu projektu: %1</translation>
        </message>
        <message>
            <source>This project has no lens calibration: positions are corrected as through an ideal lens.</source>
            <translation>Ten projekt nie ma kalibracji obiektywu: położenia są korygowane jak przez idealny obiektyw.</translation>
        </message>
        <message numerus="yes">
            <source>The project's lens calibration: %n views of the board %1 (inner corners, square in mm), RMS reprojection error %2 px, for pictures of %3 x %4 pixels, made %5.</source>
            <translation>
                <numerusform>Kalibracja obiektywu projektu: %n widok szachownicy %1 (narożniki wewnętrzne, pole w mm), błąd reprojekcji RMS %2 px, dla obrazów %3 x %4 pikseli, wykonana %5.</numerusform>
                <numerusform>Kalibracja obiektywu projektu: %n widoki szachownicy %1 (narożniki wewnętrzne, pole w mm), błąd reprojekcji RMS %2 px, dla obrazów %3 x %4 pikseli, wykonana %5.</numerusform>
                <numerusform>Kalibracja obiektywu projektu: %n widoków szachownicy %1 (narożniki wewnętrzne, pole w mm), błąd reprojekcji RMS %2 px, dla obrazów %3 x %4 pikseli, wykonana %5.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source> frames</source>
            <comment>after a count of frames</comment>
            <translation>
                <numerusform> klatkę</numerusform>
                <numerusform> klatki</numerusform>
                <numerusform> klatek</numerusform>
            </translation>
        </message>
        <message>
            <source> frames</source>
            <translation> klatek</translation>
        </message>
        <message>
            <source>the views leave the focal length undetermined (fx %1 px): film more views with the board tilted by 20 to 45 degrees towards different sides</source>
            <translation>ujęcia w ogóle nie wyznaczają ogniskowej (fx %1 px): sfilmuj więcej ujęć z szachownicą nachyloną o 20 do 45 stopni w różne strony</translation>
        </message>
    </context>
    <context>
        <name>CyclesExportDialog</name>
        <message>
            <source>Cycles export</source>
            <translation>Eksport cykli</translation>
        </message>
        <message>
            <source>add columns headers</source>
            <translation>dodaj nagłówki kolumn</translation>
        </message>
        <message>
            <source>Exported content:</source>
            <translation>Eksportowana zawartość:</translation>
        </message>
        <message>
            <source>cycle number</source>
            <translation>numer cyklu</translation>
        </message>
        <message>
            <source>start of cycle</source>
            <translation>początek cyklu</translation>
        </message>
        <message>
            <source>end of cycle</source>
            <translation>koniec cyklu</translation>
        </message>
        <message>
            <source>middle of cycle</source>
            <translation>środek cyklu</translation>
        </message>
        <message>
            <source>period</source>
            <translation>okres</translation>
        </message>
        <message>
            <source>length</source>
            <translation>długość</translation>
        </message>
        <message>
            <source>rate</source>
            <translation>prędkość</translation>
        </message>
        <message>
            <source>shape</source>
            <translation>kształt</translation>
        </message>
        <message>
            <source>angle</source>
            <translation>kąt</translation>
        </message>
        <message>
            <source>direction</source>
            <translation>kierunek</translation>
        </message>
        <message>
            <source>(no file)</source>
            <translation>(brak pliku)</translation>
        </message>
        <message>
            <source>Select file</source>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>File type:</source>
            <translation>Typ pliku:</translation>
        </message>
        <message>
            <source>CSV</source>
            <translation>CSV</translation>
        </message>
        <message>
            <source>Excel</source>
            <translation>Excel</translation>
        </message>
        <message>
            <source>CSV Separator:</source>
            <translation>Separator CSV:</translation>
        </message>
        <message>
            <source>comma</source>
            <translation>przecinek</translation>
        </message>
        <message>
            <source>semicolon</source>
            <translation>średnik</translation>
        </message>
        <message>
            <source>tab</source>
            <translation>tabulator</translation>
        </message>
        <message>
            <source>Export</source>
            <translation>Eksportuj</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Cycles selected to be exported: %1</source>
            <translation>Cykle wybrane do eksportu: %1</translation>
        </message>
        <message>
            <source>Cycles without samples</source>
            <translation>Cykle bez próbek</translation>
        </message>
        <message numerus="yes">
            <source>%n cycle(s) of the file had no samples (they were deleted) and were written with empty cells: %1.</source>
            <translation>
                <numerusform>%n cykl pliku nie miał próbek (zostały usunięte) i zapisano go z pustymi komórkami: %1.</numerusform>
                <numerusform>%n cykle pliku nie miały próbek (zostały usunięte) i zapisano je z pustymi komórkami: %1.</numerusform>
                <numerusform>%n cykli pliku nie miało próbek (zostały usunięte) i zapisano je z pustymi komórkami: %1.</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>CyclesTab</name>
        <message>
            <source>show X plot</source>
            <translation>pokaż wykres X</translation>
        </message>
        <message>
            <source>show Y plot</source>
            <translation>pokaż wykres Y</translation>
        </message>
        <message>
            <source>show XY plot</source>
            <translation>pokaż wykres XY</translation>
        </message>
        <message>
            <source>frame</source>
            <translation>klatka</translation>
        </message>
        <message>
            <source>time</source>
            <translation>czas</translation>
        </message>
        <message>
            <source>cycles marker</source>
            <translation>znacznik cykli</translation>
        </message>
        <message>
            <source>extrema</source>
            <translation>ekstrema</translation>
        </message>
        <message>
            <source>minima</source>
            <translation>minima</translation>
        </message>
        <message>
            <source>maxima</source>
            <translation>maksima</translation>
        </message>
        <message>
            <source>fit ellipse</source>
            <translation>dopasuj elipsę</translation>
        </message>
        <message>
            <source>options</source>
            <translation>opcje</translation>
        </message>
        <message>
            <source>dump frame</source>
            <translation>zapisz klatki</translation>
        </message>
        <message>
            <source>First frame of cycle</source>
            <translation>Pierwsza klatka cyklu</translation>
        </message>
        <message>
            <source>Database error</source>
            <translation>Błąd bazy danych</translation>
        </message>
        <message>
            <source>Export selected</source>
            <translation>Eksportuj zaznaczone</translation>
        </message>
        <message>
            <source>Remove selected</source>
            <translation>Usuń zaznaczone</translation>
        </message>
        <message>
            <source>Confirm deletion</source>
            <translation>Potwierdź usunięcie</translation>
        </message>
        <message>
            <source>Are you sure you want to delete selected cycles?</source>
            <translation>Czy na pewno usunąć zaznaczone cykle?</translation>
        </message>
        <message>
            <source>Show minor grid</source>
            <translation>Pokaż siatkę pomocniczą</translation>
        </message>
        <message>
            <source>Show major grid</source>
            <translation>Pokaż siatkę główną</translation>
        </message>
        <message>
            <source>Show axes</source>
            <translation>Pokaż osie</translation>
        </message>
        <message>
            <source>Show labels</source>
            <translation>Pokaż etykiety</translation>
        </message>
        <message>
            <source>Show samples</source>
            <translation>Pokaż próbki</translation>
        </message>
        <message>
            <source>Line width</source>
            <translation>Grubość linii</translation>
        </message>
        <message>
            <source>Plot line width</source>
            <translation>Grubość linii wykresu</translation>
        </message>
        <message>
            <source>Sample symbol size</source>
            <translation>Rozmiar symbolu próbki</translation>
        </message>
        <message>
            <source>Background color</source>
            <translation>Kolor tła</translation>
        </message>
        <message>
            <source>Export as video</source>
            <translation>Eksportuj jako film</translation>
        </message>
        <message>
            <source>Select file name</source>
            <translation>Wybierz nazwę pliku</translation>
        </message>
        <message>
            <source>Vector image (*.svg)</source>
            <translation>Obraz wektorowy (*.svg)</translation>
        </message>
        <message>
            <source>Export error</source>
            <translation>Błąd eksportu</translation>
        </message>
        <message>
            <source>H264 Video (*.avi)</source>
            <translation>Film H264 (*.avi)</translation>
        </message>
        <message>
            <source>Select directory to save files</source>
            <translation>Wybierz katalog do zapisu plików</translation>
        </message>
        <message>
            <source>Saving frames...</source>
            <translation>Zapisywanie klatek...</translation>
        </message>
        <message>
            <source>Saving images...</source>
            <translation>Zapisywanie obrazów...</translation>
        </message>
        <message>
            <source>Fit to data</source>
            <translation>Dopasuj do danych</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Nazwa</translation>
        </message>
        <message>
            <source>show periodogram</source>
            <translation>pokaż periodogram</translation>
        </message>
        <message>
            <source>save periodogram</source>
            <translation>zapisz periodogram</translation>
        </message>
        <message>
            <source>Propose cycles</source>
            <translation>Zaproponuj cykle</translation>
        </message>
        <message>
            <source>Propose the plant's cycles, one per revolution of the tip at the period its periodogram claims</source>
            <translation>Zaproponuj cykle rośliny, po jednym na każdy obrót wierzchołka, z okresem wskazanym przez jej periodogram</translation>
        </message>
        <message>
            <source>Accept</source>
            <translation>Przyjmij</translation>
        </message>
        <message>
            <source>Store the proposed cycles as the plant's cycles (one step of Undo)</source>
            <translation>Zapisz zaproponowane cykle jako cykle rośliny (jeden krok cofania)</translation>
        </message>
        <message>
            <source>Discard</source>
            <translation>Odrzuć</translation>
        </message>
        <message>
            <source>Summary</source>
            <translation>Podsumowanie</translation>
        </message>
        <message>
            <source>Every plant's cycles summed up and its periods, for export</source>
            <translation>Podsumowanie cykli i okresów każdej rośliny, do eksportu</translation>
        </message>
        <message>
            <source>Choose a plant to see its periodogram.</source>
            <translation>Wybierz roślinę, aby zobaczyć jej periodogram.</translation>
        </message>
        <message>
            <source>Finding the periods...</source>
            <translation>Wyznaczanie okresów...</translation>
        </message>
        <message>
            <source>Choose a plant first.</source>
            <translation>Najpierw wybierz roślinę.</translation>
        </message>
        <message>
            <source>Finding the plant's period and its cycles...</source>
            <translation>Wyznaczanie okresu rośliny i jej cykli...</translation>
        </message>
        <message>
            <source>false-alarm probability %1</source>
            <translation>prawdopodobieństwo fałszywego alarmu %1</translation>
        </message>
        <message>
            <source>The plant shows no period (X: %1; Y: %2), so no cycles are proposed.</source>
            <translation>Roślina nie wykazuje okresu (X: %1; Y: %2), więc nie zaproponowano cykli.</translation>
        </message>
        <message>
            <source>The plant has fewer than %1 samples.</source>
            <translation>Roślina ma mniej niż %1 próbek.</translation>
        </message>
        <message>
            <source>A later frame of the plant is dated before an earlier one: set the time stamps and re-date the samples.</source>
            <translation>Późniejsza klatka rośliny ma datę wcześniejszą niż klatka przed nią: ustaw znaczniki czasu i ponownie datuj próbki.</translation>
        </message>
        <message>
            <source>Every sample of the plant has the same date: are the time stamps set?</source>
            <translation>Wszystkie próbki rośliny mają tę samą datę: czy ustawiono znaczniki czasu?</translation>
        </message>
        <message>
            <source>The samples span less than one period.</source>
            <translation>Próbki obejmują mniej niż jeden okres.</translation>
        </message>
        <message>
            <source>The tip does not turn a whole revolution around its centre at the period of %1 min.</source>
            <translation>Wierzchołek nie wykonuje pełnego obrotu wokół swojego środka przy okresie %1 min.</translation>
        </message>
        <message>
            <source>The tip does not move once the growth trend is removed.</source>
            <translation>Po usunięciu trendu wzrostu wierzchołek się nie porusza.</translation>
        </message>
        <message>
            <source>CCW</source>
            <translation>przeciwnie</translation>
        </message>
        <message>
            <source>CW</source>
            <translation>zgodnie</translation>
        </message>
        <message>
            <source>?</source>
            <translation>?</translation>
        </message>
        <message>
            <source>%1 %2</source>
            <translation>%1 %2</translation>
        </message>
        <message numerus="yes">
            <source>%n cycles proposed (dashed), one per revolution at the period of %1: %2 min (false-alarm probability %3). Accept stores them as the plant's cycles.</source>
            <translation>
                <numerusform>Zaproponowano %n cykl (linia przerywana), po jednym na obrót przy okresie %1: %2 min (prawdopodobieństwo fałszywego alarmu %3). „Przyjmij” zapisuje go jako cykl rośliny.</numerusform>
                <numerusform>Zaproponowano %n cykle (linia przerywana), po jednym na obrót przy okresie %1: %2 min (prawdopodobieństwo fałszywego alarmu %3). „Przyjmij” zapisuje je jako cykle rośliny.</numerusform>
                <numerusform>Zaproponowano %n cykli (linia przerywana), po jednym na obrót przy okresie %1: %2 min (prawdopodobieństwo fałszywego alarmu %3). „Przyjmij” zapisuje je jako cykle rośliny.</numerusform>
            </translation>
        </message>
        <message>
            <source>X</source>
            <translation>X</translation>
        </message>
        <message>
            <source>Y</source>
            <translation>Y</translation>
        </message>
        <message>
            <source>Replace cycles</source>
            <translation>Zastąp cykle</translation>
        </message>
        <message numerus="yes">
            <source>The plant has %n cycles. Replace them by the %1 proposed cycles? (One step of Undo takes back both.)</source>
            <translation>
                <numerusform>Roślina ma %n cykl. Zastąpić go zaproponowanymi cyklami (%1)? (Jeden krok cofania wycofuje obie zmiany.)</numerusform>
                <numerusform>Roślina ma %n cykle. Zastąpić je zaproponowanymi cyklami (%1)? (Jeden krok cofania wycofuje obie zmiany.)</numerusform>
                <numerusform>Roślina ma %n cykli. Zastąpić je zaproponowanymi cyklami (%1)? (Jeden krok cofania wycofuje obie zmiany.)</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n cycles stored.</source>
            <translation>
                <numerusform>Zapisano %n cykl.</numerusform>
                <numerusform>Zapisano %n cykle.</numerusform>
                <numerusform>Zapisano %n cykli.</numerusform>
            </translation>
        </message>
        <message>
            <source>Save periodogram</source>
            <translation>Zapisz periodogram</translation>
        </message>
        <message>
            <source>Vector image (*.svg);;PNG image (*.png)</source>
            <translation>Obraz wektorowy (*.svg);;Obraz PNG (*.png)</translation>
        </message>
        <message>
            <source>The picture cannot be encoded.</source>
            <translation>Nie udało się zakodować obrazu.</translation>
        </message>
        <message>
            <source>X (px)</source>
            <translation>X (px)</translation>
        </message>
        <message>
            <source>Y (px)</source>
            <translation>Y (px)</translation>
        </message>
        <message>
            <source>Frame</source>
            <translation>Klatka</translation>
        </message>
        <message>
            <source>Date and time</source>
            <translation>Data i godzina</translation>
        </message>
        <message>
            <source>X (mm)</source>
            <translation>X (mm)</translation>
        </message>
        <message>
            <source>Y (mm)</source>
            <translation>Y (mm)</translation>
        </message>
        <message>
            <source>Source</source>
            <translation>Źródło</translation>
        </message>
    </context>
    <context>
        <name>ExportDialog</name>
        <message>
            <source>Select output file</source>
            <translation>Wybierz plik wyjściowy</translation>
        </message>
        <message>
            <source>Database error</source>
            <translation>Błąd bazy danych</translation>
        </message>
        <message>
            <source>Writing %1</source>
            <translation>Zapisywanie %1</translation>
        </message>
        <message>
            <source>Export error</source>
            <translation>Błąd eksportu</translation>
        </message>
        <message>
            <source>The export was stopped.</source>
            <translation>Eksport został zatrzymany.</translation>
        </message>
        <message>
            <source>CSV (*.csv);;Excel (*.xls)</source>
            <translation>CSV (*.csv);;Arkusz Excel (*.xls)</translation>
        </message>
    </context>
    <context>
        <name>FilePathPage</name>
        <message>
            <source>(no file)</source>
            <translation>(brak pliku)</translation>
        </message>
        <message>
            <source>Choose a file...</source>
            <translation>Wybierz plik...</translation>
        </message>
    </context>
    <context>
        <name>FrameDating</name>
        <message>
            <source>forget the photos' capture times</source>
            <translation>zapomnienie czasów wykonania zdjęć</translation>
        </message>
        <message>
            <source>set the time of the first photo</source>
            <translation>ustawienie czasu pierwszego zdjęcia</translation>
        </message>
        <message numerus="yes">
            <source>Capture times moved by %1 s; %n samples re-dated.</source>
            <translation>
                <numerusform>Czasy wykonania przesunięto o %1 s; zmieniono datę %n próbki.</numerusform>
                <numerusform>Czasy wykonania przesunięto o %1 s; zmieniono datę %n próbek.</numerusform>
                <numerusform>Czasy wykonania przesunięto o %1 s; zmieniono datę %n próbek.</numerusform>
            </translation>
        </message>
        <message>
            <source>Database error</source>
            <translation>Błąd bazy danych</translation>
        </message>
        <message numerus="yes">
            <source>store capture times of %n photos</source>
            <translation>
                <numerusform>zapisanie czasów wykonania %n zdjęcia</numerusform>
                <numerusform>zapisanie czasów wykonania %n zdjęć</numerusform>
                <numerusform>zapisanie czasów wykonania %n zdjęć</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Frames are dated by the capture times of the photos; %n samples re-dated.</source>
            <translation>
                <numerusform>Klatki są datowane czasami wykonania zdjęć; zmieniono datę %n próbki.</numerusform>
                <numerusform>Klatki są datowane czasami wykonania zdjęć; zmieniono datę %n próbek.</numerusform>
                <numerusform>Klatki są datowane czasami wykonania zdjęć; zmieniono datę %n próbek.</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 of %2 photos carry no capture time: frames are dated by the first frame's time stamp and the frame step.</source>
            <translation>%1 z %2 zdjęć nie ma czasu wykonania: klatki są datowane znacznikiem czasu pierwszej klatki i odstępem między klatkami.</translation>
        </message>
        <message>
            <source>The folder changed since the project recorded its photos. Samples keep their frame numbers, so samples on shifted frames now lie on other photos:</source>
            <translation>Folder zmienił się od czasu, gdy projekt zapisał jego zdjęcia. Próbki zachowują numery klatek, więc próbki na przesuniętych klatkach leżą teraz na innych zdjęciach:</translation>
        </message>
        <message>
            <source>%1 (frame %2) was taken before a photo that comes earlier by name: the order of the names is not the order in which the photos were taken.</source>
            <translation>%1 (klatka %2) wykonano przed zdjęciem, które jest wcześniej według nazwy: kolejność nazw nie jest kolejnością wykonania zdjęć.</translation>
        </message>
        <message>
            <source>Photos of the project</source>
            <translation>Zdjęcia projektu</translation>
        </message>
    </context>
    <context>
        <name>Helvora</name>
        <message>
            <source>Samples</source>
            <translation>Próbki</translation>
        </message>
        <message>
            <source>Cycles</source>
            <translation>Cykle</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Plik</translation>
        </message>
        <message>
            <source>Recently opened</source>
            <translation>Ostatnio otwierane</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation>Edycja</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Język</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Pomoc</translation>
        </message>
        <message>
            <source>New project</source>
            <translation>Nowy projekt</translation>
        </message>
        <message>
            <source>Open project</source>
            <translation>Otwórz projekt</translation>
        </message>
        <message>
            <source>Undo</source>
            <translation>Cofnij</translation>
        </message>
        <message>
            <source>Ctrl+Z</source>
            <translation>Ctrl+Z</translation>
        </message>
        <message>
            <source>Redo</source>
            <translation>Ponów</translation>
        </message>
        <message>
            <source>Ctrl+Shift+Z</source>
            <translation>Ctrl+Shift+Z</translation>
        </message>
        <message>
            <source>As the system</source>
            <translation>Jak w systemie</translation>
        </message>
        <message>
            <source>User guide</source>
            <translation>Podręcznik użytkownika</translation>
        </message>
        <message>
            <source>About Helvora</source>
            <translation>O programie Helvora</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Zakończ</translation>
        </message>
        <message>
            <source>Database error</source>
            <translation>Błąd bazy danych</translation>
        </message>
        <message>
            <source>The project is busy (%1). Stop the work or wait until it ends.</source>
            <translation>Projekt jest zajęty (%1). Zatrzymaj pracę lub poczekaj, aż się zakończy.</translation>
        </message>
        <message>
            <source>The language changes when Helvora is started again.</source>
            <translation>Język zmieni się po ponownym uruchomieniu programu Helvora.</translation>
        </message>
        <message>
            <source>Helvora user guide</source>
            <translation>Podręcznik użytkownika programu Helvora</translation>
        </message>
        <message>
            <source>the build Debian ships includes GPL parts, which makes it GPL 2.0 or later</source>
            <translation>wersja dostarczana przez Debiana zawiera części na licencji GPL, co czyni ją objętą licencją GPL 2.0 lub późniejszą</translation>
        </message>
        <message>
            <source>Measures the periodic growth movements of plant shoot tips from time-lapse video.</source>
            <translation>Mierzy okresowe ruchy wzrostowe wierzchołków pędów roślin na podstawie filmów poklatkowych.</translation>
        </message>
        <message>
            <source>Built with these libraries, under their licences:</source>
            <translation>Zbudowano z użyciem tych bibliotek, na ich licencjach:</translation>
        </message>
        <message>
            <source>Undo %1</source>
            <translation>Cofnij: %1</translation>
        </message>
        <message>
            <source>Redo %1</source>
            <translation>Ponów: %1</translation>
        </message>
        <message>
            <source>Undone: %1</source>
            <translation>Cofnięto: %1</translation>
        </message>
        <message>
            <source>Redone: %1</source>
            <translation>Ponowiono: %1</translation>
        </message>
        <message>
            <source>Closing the project...</source>
            <translation>Zamykanie projektu...</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>The project's tables could not be created.</source>
            <translation>Nie udało się utworzyć tabel projektu.</translation>
        </message>
        <message>
            <source>Tracking is running: stop it (T or the Stop button) first.</source>
            <translation>Trwa śledzenie: najpierw je zatrzymaj (T lub przycisk Stop).</translation>
        </message>
        <message>
            <source>Helvora</source>
            <translation>Helvora</translation>
        </message>
        <message>
            <source>Quit Helvora</source>
            <translation>Zakończ program Helvora</translation>
        </message>
        <message>
            <source>A tracking run is going. Stop it and quit? The samples it stored are kept (one step of Undo).</source>
            <translation>Trwa śledzenie. Zatrzymać je i zakończyć program? Zapisane dotąd próbki zostaną zachowane (jako jeden krok cofania).</translation>
        </message>
        <message>
            <source>Open the demo project</source>
            <translation>Otwórz projekt demonstracyjny</translation>
        </message>
        <message>
            <source>Close project</source>
            <translation>Zamknij projekt</translation>
        </message>
        <message>
            <source>%1 no longer exists: it was moved, renamed or deleted.</source>
            <translation>%1 już nie istnieje: przeniesiono go, zmieniono jego nazwę lub go usunięto.</translation>
        </message>
        <message>
            <source>Writing the demo project into %1...</source>
            <translation>Zapisywanie projektu demonstracyjnego w %1...</translation>
        </message>
        <message>
            <source>Demo project</source>
            <translation>Projekt demonstracyjny</translation>
        </message>
        <message>
            <source>The demo project could not be written: %1</source>
            <translation>Nie udało się zapisać projektu demonstracyjnego: %1</translation>
        </message>
        <message>
            <source>No project is open.</source>
            <translation>Żaden projekt nie jest otwarty.</translation>
        </message>
        <message>
            <source>The demo project is being written: wait until it opens.</source>
            <translation>Trwa zapisywanie projektu demonstracyjnego: poczekaj, aż się otworzy.</translation>
        </message>
        <message>
            <source>The project %1 cannot be opened.</source>
            <translation>Nie można otworzyć projektu %1.</translation>
        </message>
        <message>
            <source>Open a project</source>
            <translation>Otwórz projekt</translation>
        </message>
        <message>
            <source>An error occurred during opening of projects database. Make sure you are opening right file.</source>
            <translation>Podczas otwierania bazy danych projektu wystąpił błąd. Upewnij się, że otwierasz właściwy plik.</translation>
        </message>
        <message>
            <source>Select projects database file</source>
            <translation>Wybierz plik bazy danych projektu</translation>
        </message>
        <message>
            <source>Project file (*.db)</source>
            <translation>Plik projektu (*.db)</translation>
        </message>
        <message>
            <source>%1 is the language chosen already.</source>
            <translation>Ten język jest już wybrany: %1.</translation>
        </message>
    </context>
    <context>
        <name>NewProjectFile</name>
        <message>
            <source>no file can be made in %1: %2</source>
            <translation>w %1 nie można utworzyć pliku: %2</translation>
        </message>
        <message>
            <source>a new project file could not be opened in %1</source>
            <translation>nie udało się otworzyć nowego pliku projektu w %1</translation>
        </message>
        <message>
            <source>the new project could not be written in %1: %2</source>
            <translation>nie udało się zapisać nowego projektu w %1: %2</translation>
        </message>
        <message>
            <source>the new project could not be written in %1</source>
            <translation>nie udało się zapisać nowego projektu w %1</translation>
        </message>
        <message>
            <source>the old file could not be moved aside: %1</source>
            <translation>nie udało się odsunąć starego pliku: %1</translation>
        </message>
        <message>
            <source>the new project could not be moved to its place: %1</source>
            <translation>nie udało się przenieść nowego projektu na jego miejsce: %1</translation>
        </message>
        <message>
            <source>The old file is kept as %1: %2</source>
            <translation>Stary plik zachowano jako %1: %2</translation>
        </message>
        <message>
            <source>the old file could not be removed from %1</source>
            <translation>nie udało się usunąć starego pliku z %1</translation>
        </message>
        <message>
            <source>the old file is kept as %1: %2</source>
            <translation>stary plik zachowano jako %1: %2</translation>
        </message>
    </context>
    <context>
        <name>NewProjectWizard</name>
        <message>
            <source>New project</source>
            <translation>Nowy projekt</translation>
        </message>
        <message>
            <source>Closing the project...</source>
            <translation>Zamykanie projektu...</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>The project %1 could not be created: %2.</source>
            <translation>Nie udało się utworzyć projektu %1: %2.</translation>
        </message>
        <message>
            <source>The new project %1 could not be opened and was not kept.</source>
            <translation>Nie udało się otworzyć nowego projektu %1, więc go nie zachowano.</translation>
        </message>
        <message>
            <source>Putting the previous file back failed: %1.</source>
            <translation>Nie udało się przywrócić poprzedniego pliku: %1.</translation>
        </message>
        <message>
            <source>The new project is open, but %1.</source>
            <translation>Nowy projekt jest otwarty, ale %1.</translation>
        </message>
    </context>
    <context>
        <name>PeriodogramPlot</name>
        <message>
            <source>X</source>
            <translation>X</translation>
        </message>
        <message>
            <source>Y</source>
            <translation>Y</translation>
        </message>
        <message>
            <source>period</source>
            <translation>okres</translation>
        </message>
        <message>
            <source>power</source>
            <translation>moc</translation>
        </message>
        <message>
            <source>false alarm 0.05</source>
            <translation>fałszywy alarm 0,05</translation>
        </message>
        <message>
            <source>red noise</source>
            <translation>szum czerwony</translation>
        </message>
        <message>
            <source>%1 min</source>
            <translation>%1 min</translation>
        </message>
        <message>
            <source>%1 h</source>
            <translation>%1 h</translation>
        </message>
        <message>
            <source>, FAP %1</source>
            <translation>, PFA %1</translation>
        </message>
        <message>
            <source>%1: no periodogram: %2</source>
            <translation>%1: brak periodogramu: %2</translation>
        </message>
        <message>
            <source>%1 samples, fewer than the %2 a period needs</source>
            <translation>%1 próbek, mniej niż %2 potrzebnych do wyznaczenia okresu</translation>
        </message>
        <message>
            <source>every sample has the same date (are the time stamps set?)</source>
            <translation>wszystkie próbki mają tę samą datę (czy ustawiono znaczniki czasu?)</translation>
        </message>
        <message>
            <source>the samples span %1 min, too short for the periods asked for</source>
            <translation>próbki obejmują %1 min, za mało dla szukanych okresów</translation>
        </message>
        <message>
            <source>the position does not change once the trend is removed</source>
            <translation>po usunięciu trendu położenie się nie zmienia</translation>
        </message>
        <message>
            <source>the period range, grid or trend cannot be used</source>
            <translation>nie można użyć zakresu okresów, siatki lub trendu</translation>
        </message>
        <message>
            <source>samples every %1 min are too far apart for periods up to %2 min (the shortest period they show is twice that step)</source>
            <translation>próbki co %1 min leżą zbyt rzadko dla okresów do %2 min (najkrótszy okres, jaki pokazują, to dwa takie odstępy)</translation>
        </message>
        <message>
            <source>the dates span %1 to %2, far more than %3 samples can resolve (is a date wrong?)</source>
            <translation>daty sięgają od %1 do %2, znacznie dalej, niż pozwala rozróżnić %3 próbek (czy któraś data jest błędna?)</translation>
        </message>
    </context>
    <context>
        <name>PerspectiveCorr</name>
        <message>
            <source>Frame</source>
            <translation>Klatka</translation>
        </message>
        <message>
            <source>Camera height (mm)</source>
            <translation>Wysokość kamery (mm)</translation>
        </message>
        <message>
            <source>Add zoom change at current frame</source>
            <translation>Dodaj zmianę powiększenia w bieżącej klatce</translation>
        </message>
        <message>
            <source>Clear all fixed values</source>
            <translation>Wyczyść wszystkie poprawione wartości</translation>
        </message>
        <message>
            <source>Correct all samples</source>
            <translation>Popraw wszystkie próbki</translation>
        </message>
        <message>
            <source>Incomplete: set the real width</source>
            <translation>Niekompletne: ustaw rzeczywistą szerokość</translation>
        </message>
        <message>
            <source>Remove selected</source>
            <translation>Usuń zaznaczone</translation>
        </message>
        <message>
            <source>Confirm deletion</source>
            <translation>Potwierdź usunięcie</translation>
        </message>
        <message>
            <source>Are you sure you want to delete selected zoom changes?</source>
            <translation>Czy na pewno usunąć zaznaczone zmiany powiększenia?</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>Correcting all samples...</source>
            <translation>Poprawianie wszystkich próbek...</translation>
        </message>
        <message>
            <source>Clearing all corrections...</source>
            <translation>Czyszczenie wszystkich poprawek...</translation>
        </message>
        <message>
            <source>The camera height stored in the project, "%1", is not a number: enter the camera height.</source>
            <translation>Wysokość kamery zapisana w projekcie, "%1", nie jest liczbą: wpisz wysokość kamery.</translation>
        </message>
        <message>
            <source>set camera height</source>
            <translation>ustawienie wysokości kamery</translation>
        </message>
    </context>
    <context>
        <name>PlotAxes</name>
        <message>
            <source>mm</source>
            <translation>mm</translation>
        </message>
        <message>
            <source>px</source>
            <translation>px</translation>
        </message>
        <message>
            <source>frame</source>
            <translation>klatka</translation>
        </message>
        <message>
            <source>time</source>
            <translation>godzina</translation>
        </message>
        <message>
            <source>date</source>
            <translation>data</translation>
        </message>
    </context>
    <context>
        <name>ProjectSession</name>
        <message>
            <source>the project is open in another program (%1, process %2 on %3); close it there first</source>
            <translation>projekt jest otwarty w innym programie (%1, proces %2 na %3); najpierw zamknij go tam</translation>
        </message>
        <message>
            <source>unknown program</source>
            <translation>nieznany program</translation>
        </message>
        <message>
            <source>the project's lock file %1 cannot be made beside it (%2)</source>
            <translation>nie można utworzyć pliku blokady projektu %1 obok niego (%2)</translation>
        </message>
        <message>
            <source>the project is in use by another program (it holds %1); close it there first</source>
            <translation>projekt jest używany przez inny program (trzyma on %1); najpierw zamknij go tam</translation>
        </message>
        <message>
            <source>the project file has %1 names (hard links), and a program writing it by another name would not see this one's lock; copy it to a file of its own</source>
            <translation>plik projektu ma %1 nazwy (dowiązania twarde), a program zapisujący go pod inną nazwą nie zobaczyłby tej blokady; skopiuj go do osobnego pliku</translation>
        </message>
        <message>
            <source>the project's lock file %1 is %2, not a regular file; move it away</source>
            <translation>plik blokady projektu %1 to %2, a nie zwykły plik; przenieś go w inne miejsce</translation>
        </message>
        <message>
            <source>the project names no video (no "videoPath")</source>
            <translation>projekt nie wskazuje żadnego filmu (brak „videoPath”)</translation>
        </message>
        <message>
            <source>the project's lock file %1 cannot be made beside it</source>
            <translation>nie można utworzyć pliku blokady projektu %1 obok niego</translation>
        </message>
    </context>
    <context>
        <name>ProjectStore</name>
        <message>
            <source>Could not %1: %2</source>
            <translation>Nie udało się wykonać operacji „%1”: %2</translation>
        </message>
        <message>
            <source>no project is open</source>
            <translation>żaden projekt nie jest otwarty</translation>
        </message>
        <message>
            <source>undo %1</source>
            <translation>cofnij: %1</translation>
        </message>
        <message>
            <source>redo %1</source>
            <translation>ponów: %1</translation>
        </message>
        <message>
            <source>move sample at frame %1</source>
            <translation>przesunięcie próbki w klatce %1</translation>
        </message>
        <message>
            <source>add sample at frame %1</source>
            <translation>dodanie próbki w klatce %1</translation>
        </message>
        <message>
            <source>edit %1 of sample at frame %2</source>
            <translation>edycja pola %1 próbki w klatce %2</translation>
        </message>
        <message>
            <source>rename plant</source>
            <translation>zmiana nazwy rośliny</translation>
        </message>
        <message>
            <source>edit plant</source>
            <translation>edycja rośliny</translation>
        </message>
        <message>
            <source>edit cycle</source>
            <translation>edycja cyklu</translation>
        </message>
        <message>
            <source>edit zoom change</source>
            <translation>edycja zmiany powiększenia</translation>
        </message>
        <message>
            <source>edit setting</source>
            <translation>edycja ustawienia</translation>
        </message>
        <message>
            <source>no such column</source>
            <translation>nie ma takiej kolumny</translation>
        </message>
        <message>
            <source>the row is no longer in the project file</source>
            <translation>tego wiersza nie ma już w pliku projektu</translation>
        </message>
        <message numerus="yes">
            <source>remove %n samples</source>
            <translation>
                <numerusform>usunięcie %n próbki</numerusform>
                <numerusform>usunięcie %n próbek</numerusform>
                <numerusform>usunięcie %n próbek</numerusform>
            </translation>
        </message>
        <message>
            <source>remove sample at frame %1</source>
            <translation>usunięcie próbki w klatce %1</translation>
        </message>
        <message>
            <source>compact the project file</source>
            <translation>kompaktowanie pliku projektu</translation>
        </message>
        <message>
            <source>the values do not match the samples</source>
            <translation>wartości nie odpowiadają próbkom</translation>
        </message>
        <message>
            <source>clear all corrections</source>
            <translation>wyczyszczenie wszystkich poprawek</translation>
        </message>
        <message>
            <source>add plant %1</source>
            <translation>dodanie rośliny %1</translation>
        </message>
        <message>
            <source>move origin of %1</source>
            <translation>przesunięcie początku układu rośliny %1</translation>
        </message>
        <message>
            <source>the plant is no longer in the project file</source>
            <translation>tej rośliny nie ma już w pliku projektu</translation>
        </message>
        <message>
            <source>remove plant %1</source>
            <translation>usunięcie rośliny %1</translation>
        </message>
        <message numerus="yes">
            <source>remove %n plants</source>
            <translation>
                <numerusform>usunięcie %n rośliny</numerusform>
                <numerusform>usunięcie %n roślin</numerusform>
                <numerusform>usunięcie %n roślin</numerusform>
            </translation>
        </message>
        <message>
            <source>add cycle at frame %1</source>
            <translation>dodanie cyklu w klatce %1</translation>
        </message>
        <message>
            <source>remove cycle at frame %1</source>
            <translation>usunięcie cyklu w klatce %1</translation>
        </message>
        <message numerus="yes">
            <source>remove %n cycles</source>
            <translation>
                <numerusform>usunięcie %n cyklu</numerusform>
                <numerusform>usunięcie %n cykli</numerusform>
                <numerusform>usunięcie %n cykli</numerusform>
            </translation>
        </message>
        <message>
            <source>add zoom change at frame %1</source>
            <translation>dodanie zmiany powiększenia w klatce %1</translation>
        </message>
        <message>
            <source>remove zoom change at frame %1</source>
            <translation>usunięcie zmiany powiększenia w klatce %1</translation>
        </message>
        <message numerus="yes">
            <source>remove %n zoom changes</source>
            <translation>
                <numerusform>usunięcie %n zmiany powiększenia</numerusform>
                <numerusform>usunięcie %n zmian powiększenia</numerusform>
                <numerusform>usunięcie %n zmian powiększenia</numerusform>
            </translation>
        </message>
        <message>
            <source>edit frame time</source>
            <translation>edytuj czas klatki</translation>
        </message>
        <message>
            <source>as many times as files are needed</source>
            <translation>potrzeba tylu czasów, ile jest plików</translation>
        </message>
        <message>
            <source>shift capture times</source>
            <translation>przesuń czasy wykonania zdjęć</translation>
        </message>
        <message>
            <source>edit lens calibration</source>
            <translation>edycja kalibracji obiektywu</translation>
        </message>
        <message>
            <source>store lens calibration</source>
            <translation>zapisanie kalibracji obiektywu</translation>
        </message>
        <message>
            <source>remove lens calibration</source>
            <translation>usunięcie kalibracji obiektywu</translation>
        </message>
        <message numerus="yes">
            <source>replace the cycles of %1 by %n cycles</source>
            <translation>
                <numerusform>zastąpienie cykli rośliny %1 %n cyklem</numerusform>
                <numerusform>zastąpienie cykli rośliny %1 %n cyklami</numerusform>
                <numerusform>zastąpienie cykli rośliny %1 %n cyklami</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>add %n cycles to %1</source>
            <translation>
                <numerusform>dodanie %n cyklu do rośliny %1</numerusform>
                <numerusform>dodanie %n cykli do rośliny %1</numerusform>
                <numerusform>dodanie %n cykli do rośliny %1</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Prompt</name>
        <message>
            <source>Videos (%1);;Photos of a folder (%2);;All files (*)</source>
            <translation>Filmy (%1);;Zdjęcia z folderu (%2);;Wszystkie pliki (*)</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>correct all samples</source>
            <translation>poprawienie wszystkich próbek</translation>
        </message>
        <message numerus="yes">
            <source>fix timestamp of %n samples</source>
            <translation>
                <numerusform>poprawienie znacznika czasu %n próbki</numerusform>
                <numerusform>poprawienie znaczników czasu %n próbek</numerusform>
                <numerusform>poprawienie znaczników czasu %n próbek</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>re-date %n samples</source>
            <translation>
                <numerusform>ponowne datowanie %n próbki</numerusform>
                <numerusform>ponowne datowanie %n próbek</numerusform>
                <numerusform>ponowne datowanie %n próbek</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>store capture times of %n photos</source>
            <translation>
                <numerusform>zapisz czas wykonania %n zdjęcia</numerusform>
                <numerusform>zapisz czasy wykonania %n zdjęć</numerusform>
                <numerusform>zapisz czasy wykonania %n zdjęć</numerusform>
            </translation>
        </message>
        <message>
            <source>the capture times would move outside the years 1 to 9999; nothing was changed</source>
            <translation>czasy wykonania zdjęć wyszłyby poza lata 1–9999; nic nie zmieniono</translation>
        </message>
        <message>
            <source>frame %1 would be dated outside the years 1 to 9999; nothing was re-dated</source>
            <translation>klatka %1 miałaby datę spoza lat 1–9999; nie zmieniono żadnej daty</translation>
        </message>
    </context>
    <context>
        <name>SampleCapture</name>
        <message>
            <source>column %1, row %2 lies outside the picture, which has columns 0 to %3 and rows 0 to %4</source>
            <translation>kolumna %1, wiersz %2 leży poza obrazem, który ma kolumny od 0 do %3 i wiersze od 0 do %4</translation>
        </message>
        <message>
            <source>frame %1 is past the end: the video has frames 0 to %2</source>
            <translation>klatka %1 leży za końcem: wideo ma klatki od 0 do %2</translation>
        </message>
        <message>
            <source>This project has no time stamps yet: set the first frame's date and time and the time between frames, press Ok, and the sample on frame %1 is stored.</source>
            <translation>Ten projekt nie ma jeszcze znaczników czasu: ustaw datę i godzinę pierwszej klatki oraz czas między klatkami, naciśnij Ok, a próbka na klatce %1 zostanie zapisana.</translation>
        </message>
        <message>
            <source>Frame %1 has no date the project can hold (it lies past the last photo the project recorded, or outside the years 1 to 9999): the sample was not stored.</source>
            <translation>Klatka %1 nie ma daty, którą projekt może przechować (leży za ostatnim zdjęciem zapisanym w projekcie albo poza latami 1–9999): próbka nie została zapisana.</translation>
        </message>
        <message>
            <source>frame %1 has no date</source>
            <translation>klatka %1 nie ma daty</translation>
        </message>
        <message>
            <source>there is no plant %1 in the project</source>
            <translation>w projekcie nie ma rośliny %1</translation>
        </message>
        <message>
            <source>The sample on frame %1 was not stored: the project has no time stamps.</source>
            <translation>Próbka na klatce %1 nie została zapisana: projekt nie ma znaczników czasu.</translation>
        </message>
        <message>
            <source>a plant needs a name</source>
            <translation>roślina musi mieć nazwę</translation>
        </message>
        <message>
            <source>the name %1 is taken by plant %2</source>
            <translation>nazwę %1 nosi już roślina %2</translation>
        </message>
        <message>
            <source>the name %1 is the id of plant %2 (%3)</source>
            <translation>nazwa %1 jest identyfikatorem rośliny %2 (%3)</translation>
        </message>
        <message>
            <source>the origin: %1</source>
            <translation>początek układu: %1</translation>
        </message>
        <message>
            <source>the project has no time stamps: frame %1 cannot be dated</source>
            <translation>projekt nie ma znaczników czasu: klatce %1 nie można nadać daty</translation>
        </message>
        <message>
            <source>the tip: %1</source>
            <translation>wierzchołek: %1</translation>
        </message>
        <message>
            <source>add plant %1</source>
            <translation>dodanie rośliny %1</translation>
        </message>
    </context>
    <context>
        <name>SamplesExportDialog</name>
        <message>
            <source>Samples export</source>
            <translation>Eksport próbek</translation>
        </message>
        <message>
            <source>Exported content:</source>
            <translation>Eksportowana zawartość:</translation>
        </message>
        <message>
            <source>sample number</source>
            <translation>numer próbki</translation>
        </message>
        <message>
            <source>raw X</source>
            <translation>surowe X</translation>
        </message>
        <message>
            <source>raw Y</source>
            <translation>surowe Y</translation>
        </message>
        <message>
            <source>fixed X</source>
            <translation>poprawione X</translation>
        </message>
        <message>
            <source>fixed Y</source>
            <translation>poprawione Y</translation>
        </message>
        <message>
            <source>frame number</source>
            <translation>numer klatki</translation>
        </message>
        <message>
            <source>date</source>
            <translation>data</translation>
        </message>
        <message>
            <source>add column headers</source>
            <translation>dodaj nagłówki kolumn</translation>
        </message>
        <message>
            <source>(no file)</source>
            <translation>(brak pliku)</translation>
        </message>
        <message>
            <source>Select file</source>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>File type:</source>
            <translation>Typ pliku:</translation>
        </message>
        <message>
            <source>CSV</source>
            <translation>CSV</translation>
        </message>
        <message>
            <source>Excel</source>
            <translation>Excel</translation>
        </message>
        <message>
            <source>CSV Separator:</source>
            <translation>Separator CSV:</translation>
        </message>
        <message>
            <source>comma</source>
            <translation>przecinek</translation>
        </message>
        <message>
            <source>semicolon</source>
            <translation>średnik</translation>
        </message>
        <message>
            <source>tab</source>
            <translation>tabulator</translation>
        </message>
        <message>
            <source>Export</source>
            <translation>Eksportuj</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
    </context>
    <context>
        <name>SamplesModel</name>
        <message>
            <source>tracked</source>
            <translation>śledzona</translation>
        </message>
    </context>
    <context>
        <name>SamplesPanel</name>
        <message>
            <source>Samples Panel</source>
            <translation>Panel próbek</translation>
        </message>
        <message>
            <source>NS-WE</source>
            <translation>NS-WE</translation>
        </message>
        <message>
            <source>Add plant</source>
            <translation>Dodaj roślinę</translation>
        </message>
        <message>
            <source>X (W-E) [px]</source>
            <translation>X (W-E) [px]</translation>
        </message>
        <message>
            <source>X (px)</source>
            <translation>X (px)</translation>
        </message>
        <message>
            <source>Y (N-S) [px]</source>
            <translation>Y (N-S) [px]</translation>
        </message>
        <message>
            <source>Y (px)</source>
            <translation>Y (px)</translation>
        </message>
        <message>
            <source>Frame</source>
            <translation>Klatka</translation>
        </message>
        <message>
            <source>Date&amp;Time</source>
            <translation>Data i czas</translation>
        </message>
        <message>
            <source>X (W-E) corrected [mm]</source>
            <translation>X (W-E) poprawione [mm]</translation>
        </message>
        <message>
            <source>X corrected (mm)</source>
            <translation>X poprawione (mm)</translation>
        </message>
        <message>
            <source>Y (N-S) corrected [mm]</source>
            <translation>Y (N-S) poprawione [mm]</translation>
        </message>
        <message>
            <source>Y corrected (mm)</source>
            <translation>Y poprawione (mm)</translation>
        </message>
        <message>
            <source>Fix timestamp</source>
            <translation>Popraw znacznik czasu</translation>
        </message>
        <message>
            <source>Remove selected</source>
            <translation>Usuń zaznaczone</translation>
        </message>
        <message>
            <source>Confirm deletion</source>
            <translation>Potwierdź usunięcie</translation>
        </message>
        <message>
            <source>Are you sure you want to delete selected samples?</source>
            <translation>Czy na pewno usunąć zaznaczone próbki?</translation>
        </message>
        <message>
            <source>Are you sure you want to delete selected plants?</source>
            <translation>Czy na pewno usunąć zaznaczone rośliny?</translation>
        </message>
        <message>
            <source>Source</source>
            <translation>Źródło</translation>
        </message>
        <message>
            <source>tracked</source>
            <translation>śledzona</translation>
        </message>
    </context>
    <context>
        <name>SamplesPlot</name>
        <message>
            <source>No model</source>
            <translation>Brak modelu</translation>
        </message>
        <message>
            <source>Not enough samples</source>
            <translation>Za mało próbek</translation>
        </message>
    </context>
    <context>
        <name>SamplesTab</name>
        <message>
            <source>Form</source>
            <translation>Formularz</translation>
        </message>
        <message>
            <source>Setup timestamp</source>
            <translation>Ustaw znacznik czasu</translation>
        </message>
        <message>
            <source>Perspective correction</source>
            <translation>Korekcja perspektywy</translation>
        </message>
        <message>
            <source>frames per click:</source>
            <translation>klatek na kliknięcie:</translation>
        </message>
        <message>
            <source>Synchronize database</source>
            <translation>Synchronizuj bazę danych</translation>
        </message>
        <message>
            <source>no tool</source>
            <translation>bez narzędzia</translation>
        </message>
        <message>
            <source>point edit</source>
            <translation>edycja punktów</translation>
        </message>
        <message>
            <source>setup origin</source>
            <translation>ustaw początek układu</translation>
        </message>
        <message>
            <source>❙◂ </source>
            <translation>❙◂ </translation>
        </message>
        <message>
            <source>◂◂ </source>
            <translation>◂◂ </translation>
        </message>
        <message>
            <source> ◂ </source>
            <translation> ◂ </translation>
        </message>
        <message>
            <source>Play or pause (Space)</source>
            <translation>Odtwórz lub wstrzymaj (Spacja)</translation>
        </message>
        <message>
            <source> ▶ </source>
            <translation> ▶ </translation>
        </message>
        <message>
            <source> ▸ </source>
            <translation> ▸ </translation>
        </message>
        <message>
            <source> ▸▸</source>
            <translation> ▸▸</translation>
        </message>
        <message>
            <source> ▸❙</source>
            <translation> ▸❙</translation>
        </message>
        <message>
            <source>Playing speed</source>
            <translation>Szybkość odtwarzania</translation>
        </message>
        <message>
            <source>×0.25</source>
            <translation>×0,25</translation>
        </message>
        <message>
            <source>×0.5</source>
            <translation>×0,5</translation>
        </message>
        <message>
            <source>×1</source>
            <translation>×1</translation>
        </message>
        <message>
            <source>×2</source>
            <translation>×2</translation>
        </message>
        <message>
            <source>×4</source>
            <translation>×4</translation>
        </message>
        <message>
            <source>×8</source>
            <translation>×8</translation>
        </message>
        <message>
            <source>samples panel</source>
            <translation>panel próbek</translation>
        </message>
        <message>
            <source>Choose video...</source>
            <translation>Wybierz film...</translation>
        </message>
        <message>
            <source>Video error</source>
            <translation>Błąd filmu</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Nazwa</translation>
        </message>
        <message>
            <source>X origin</source>
            <translation>Początek X</translation>
        </message>
        <message>
            <source>Y origin</source>
            <translation>Początek Y</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Start frame</source>
            <translation>Klatka początkowa</translation>
        </message>
        <message>
            <source>Real width</source>
            <translation>Rzeczywista szerokość</translation>
        </message>
        <message>
            <source>Plant start height</source>
            <translation>Początkowa wysokość rośliny</translation>
        </message>
        <message>
            <source>Plant end height</source>
            <translation>Końcowa wysokość rośliny</translation>
        </message>
        <message>
            <source>Select a file</source>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>Database error</source>
            <translation>Błąd bazy danych</translation>
        </message>
        <message>
            <source>The video of this project could not be opened: %1</source>
            <translation>Nie udało się otworzyć filmu tego projektu: %1</translation>
        </message>
        <message>
            <source>(none)</source>
            <translation>(brak)</translation>
        </message>
        <message>
            <source>Re-date samples</source>
            <translation>Ponowne datowanie próbek</translation>
        </message>
        <message numerus="yes">
            <source>The time stamps changed. Give the %n samples of this project the dates of their frames by the new time stamps?</source>
            <translation>
                <numerusform>Znaczniki czasu się zmieniły. Nadać %n próbce tego projektu datę jej klatki według nowych znaczników czasu?</numerusform>
                <numerusform>Znaczniki czasu się zmieniły. Nadać %n próbkom tego projektu daty ich klatek według nowych znaczników czasu?</numerusform>
                <numerusform>Znaczniki czasu się zmieniły. Nadać %n próbkom tego projektu daty ich klatek według nowych znaczników czasu?</numerusform>
            </translation>
        </message>
        <message>
            <source>set time stamps and re-date samples</source>
            <translation>ustawienie znaczników czasu i ponowne datowanie próbek</translation>
        </message>
        <message>
            <source>set camera height</source>
            <translation>ustawienie wysokości kamery</translation>
        </message>
        <message>
            <source>No tool is chosen: choose "point edit" to click samples or "setup origin" to place the plant's origin.</source>
            <translation>Nie wybrano narzędzia: wybierz „edycja punktów”, aby klikać próbki, lub „ustaw początek układu”, aby umieścić początek układu rośliny.</translation>
        </message>
        <message>
            <source>No plant is selected: add a plant or select one in the samples panel.</source>
            <translation>Nie wybrano rośliny: dodaj roślinę lub wybierz ją w panelu próbek.</translation>
        </message>
        <message>
            <source>Frame %1 is still being decoded: the click was not stored.</source>
            <translation>Klatka %1 jest jeszcze dekodowana: kliknięcia nie zapisano.</translation>
        </message>
        <message>
            <source>This plant has no origin yet: choose "setup origin" and click the base of the plant.</source>
            <translation>Ta roślina nie ma jeszcze początku układu: wybierz „ustaw początek układu” i kliknij podstawę rośliny.</translation>
        </message>
        <message>
            <source>Plant %1</source>
            <translation>Roślina %1</translation>
        </message>
        <message numerus="yes">
            <source>Removing %n samples and compacting the project file...</source>
            <translation>
                <numerusform>Usuwanie %n próbki i kompaktowanie pliku projektu...</numerusform>
                <numerusform>Usuwanie %n próbek i kompaktowanie pliku projektu...</numerusform>
                <numerusform>Usuwanie %n próbek i kompaktowanie pliku projektu...</numerusform>
            </translation>
        </message>
        <message>
            <source>trail:</source>
            <translation>ślad:</translation>
        </message>
        <message>
            <source>The last samples of the plant drawn on the video (0: none)</source>
            <translation>Ostatnie próbki rośliny rysowane na filmie (0: żadne)</translation>
        </message>
        <message>
            <source>off</source>
            <translation>wył.</translation>
        </message>
        <message>
            <source> samples</source>
            <translation> próbek</translation>
        </message>
        <message>
            <source>Track the tip of the selected plant from its sample on this frame (T); again to stop</source>
            <translation>Śledź wierzchołek wybranej rośliny od jej próbki na tej klatce (T); ponownie, aby zatrzymać</translation>
        </message>
        <message>
            <source>Track</source>
            <translation>Śledź</translation>
        </message>
        <message numerus="yes">
            <source>Video indexed: %n frames</source>
            <translation>
                <numerusform>Film zindeksowany: %n klatka</numerusform>
                <numerusform>Film zindeksowany: %n klatki</numerusform>
                <numerusform>Film zindeksowany: %n klatek</numerusform>
            </translation>
        </message>
        <message>
            <source>Indexing video: %1%</source>
            <translation>Indeksowanie filmu: %1%</translation>
        </message>
        <message>
            <source>Tracking is running: stop it (T) before editing.</source>
            <translation>Trwa śledzenie: zatrzymaj je (T) przed edycją.</translation>
        </message>
        <message>
            <source>Stopping the tracking...</source>
            <translation>Zatrzymywanie śledzenia...</translation>
        </message>
        <message>
            <source>Select a plant to track.</source>
            <translation>Wybierz roślinę do śledzenia.</translation>
        </message>
        <message>
            <source>Frame %1 is still being decoded: track once it shows.</source>
            <translation>Klatka %1 jest jeszcze dekodowana: śledź, gdy się pojawi.</translation>
        </message>
        <message>
            <source>Tracking starts from a sample: click the tip on frame %1 first.</source>
            <translation>Śledzenie zaczyna się od próbki: najpierw kliknij wierzchołek na klatce %1.</translation>
        </message>
        <message>
            <source>Nothing to track from frame %1 (%2).</source>
            <translation>Nie ma czego śledzić od klatki %1 (%2).</translation>
        </message>
        <message>
            <source>Tracking from frame %1...</source>
            <translation>Śledzenie od klatki %1...</translation>
        </message>
        <message numerus="yes">
            <source>Tracking: frame %1 of %2, %n samples stored. T or Stop ends it.</source>
            <translation>
                <numerusform>Śledzenie: klatka %1 z %2, zapisano %n próbkę. T lub Zatrzymaj kończy.</numerusform>
                <numerusform>Śledzenie: klatka %1 z %2, zapisano %n próbki. T lub Zatrzymaj kończy.</numerusform>
                <numerusform>Śledzenie: klatka %1 z %2, zapisano %n próbek. T lub Zatrzymaj kończy.</numerusform>
            </translation>
        </message>
        <message>
            <source>Tracking failed</source>
            <translation>Śledzenie nie powiodło się</translation>
        </message>
        <message>
            <source>Tracking stopped: a sample could not be stored.</source>
            <translation>Śledzenie zatrzymane: nie udało się zapisać próbki.</translation>
        </message>
        <message numerus="yes">
            <source>%n samples stored</source>
            <translation>
                <numerusform>zapisano %n próbkę</numerusform>
                <numerusform>zapisano %n próbki</numerusform>
                <numerusform>zapisano %n próbek</numerusform>
            </translation>
        </message>
        <message>
            <source>Tracking reached the last frame: %1.</source>
            <translation>Śledzenie doszło do ostatniej klatki: %1.</translation>
        </message>
        <message>
            <source>Tracking reached frame %1, before the plant's sample on frame %2: %3.</source>
            <translation>Śledzenie doszło do klatki %1, przed próbką rośliny na klatce %2: %3.</translation>
        </message>
        <message>
            <source>Tracking reached frame %1: %2.</source>
            <translation>Śledzenie doszło do klatki %1: %2.</translation>
        </message>
        <message>
            <source>Tracking stopped after frame %1: %2.</source>
            <translation>Śledzenie zatrzymane po klatce %1: %2.</translation>
        </message>
        <message>
            <source>Track every plant that has a sample on this frame, in one pass (Shift+T); again to stop</source>
            <translation>Śledź wszystkie rośliny, które mają próbkę na tej klatce, w jednym przebiegu (Shift+T); ponownie, aby zatrzymać</translation>
        </message>
        <message>
            <source>Track all plants</source>
            <translation>Śledź wszystkie rośliny</translation>
        </message>
        <message>
            <source>The sample on frame %1 was not stored: the project has no time stamps.</source>
            <translation>Próbka na klatce %1 nie została zapisana: projekt nie ma znaczników czasu.</translation>
        </message>
        <message>
            <source>Frame %1 has no date the project can hold (it lies past the last photo the project recorded, or outside the years 1 to 9999): the sample was not stored.</source>
            <translation>Klatka %1 nie ma daty, którą projekt może przechować (leży za ostatnim zdjęciem zapisanym w projekcie albo poza latami 1–9999): próbka nie została zapisana.</translation>
        </message>
        <message>
            <source>This project has no time stamps yet: set the first frame's date and time and the time between frames, press Ok, and the sample on frame %1 is stored.</source>
            <translation>Ten projekt nie ma jeszcze znaczników czasu: ustaw datę i godzinę pierwszej klatki oraz czas między klatkami, naciśnij Ok, a próbka na klatce %1 zostanie zapisana.</translation>
        </message>
        <message>
            <source>This project has no time stamps yet: set them, then fix the time stamps again.</source>
            <translation>Ten projekt nie ma jeszcze znaczników czasu: ustaw je, a potem ponownie popraw znaczniki czasu.</translation>
        </message>
        <message>
            <source>Tracking dates every sample it stores: set the project's time stamps, press Ok, then press T again.</source>
            <translation>Śledzenie datuje każdą zapisaną próbkę: ustaw znaczniki czasu projektu, naciśnij Ok, a potem ponownie T.</translation>
        </message>
        <message>
            <source>Tracking starts from samples: no plant has a sample on frame %1.</source>
            <translation>Śledzenie zaczyna się od próbek: żadna roślina nie ma próbki na klatce %1.</translation>
        </message>
        <message numerus="yes">
            <source>Tracking %n plants from frame %1...</source>
            <translation>
                <numerusform>Śledzenie %n rośliny od klatki %1...</numerusform>
                <numerusform>Śledzenie %n roślin od klatki %1...</numerusform>
                <numerusform>Śledzenie %n roślin od klatki %1...</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Tracking of %1 plants ended: %n samples stored, %2 stopped early.</source>
            <translation>
                <numerusform>Śledzenie %1 roślin zakończone: zapisano %n próbkę, %2 zatrzymało się wcześniej.</numerusform>
                <numerusform>Śledzenie %1 roślin zakończone: zapisano %n próbki, %2 zatrzymało się wcześniej.</numerusform>
                <numerusform>Śledzenie %1 roślin zakończone: zapisano %n próbek, %2 zatrzymało się wcześniej.</numerusform>
            </translation>
        </message>
        <message>
            <source>Plants that stopped</source>
            <translation>Rośliny, które się zatrzymały</translation>
        </message>
        <message>
            <source>Plant</source>
            <translation>Roślina</translation>
        </message>
        <message>
            <source>Frame</source>
            <translation>Klatka</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Przyczyna</translation>
        </message>
        <message>
            <source>stopped by the user</source>
            <translation>zatrzymane przez użytkownika</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Zatrzymaj</translation>
        </message>
        <message>
            <source>Stop the tracking run (%1)</source>
            <translation>Zatrzymaj śledzenie (%1)</translation>
        </message>
        <message numerus="yes">
            <source>Tracking: frame %1 of %2, %n samples stored. Shift+T or Stop ends it.</source>
            <translation>
                <numerusform>Śledzenie: klatka %1 z %2, zapisano %n próbkę. Shift+T lub Zatrzymaj kończy.</numerusform>
                <numerusform>Śledzenie: klatka %1 z %2, zapisano %n próbki. Shift+T lub Zatrzymaj kończy.</numerusform>
                <numerusform>Śledzenie: klatka %1 z %2, zapisano %n próbek. Shift+T lub Zatrzymaj kończy.</numerusform>
            </translation>
        </message>
        <message>
            <source>Measure the camera's lens from pictures of a checkerboard, so that the correction allows for its distortion</source>
            <translation>Zmierz obiektyw kamery na podstawie zdjęć szachownicy, aby korekcja uwzględniała jego dystorsję</translation>
        </message>
        <message>
            <source>Lens calibration...</source>
            <translation>Kalibracja obiektywu...</translation>
        </message>
        <message>
            <source>undistorted</source>
            <translation>bez dystorsji</translation>
        </message>
        <message>
            <source>Lens calibration</source>
            <translation>Kalibracja obiektywu</translation>
        </message>
        <message>
            <source>The project's lens calibration cannot be read: %1</source>
            <translation>Nie można odczytać kalibracji obiektywu projektu: %1</translation>
        </message>
        <message>
            <source>Show the video as an ideal lens would have shown it, through the project's lens calibration. Clicks store the same positions either way.</source>
            <translation>Pokaż film tak, jak pokazałby go idealny obiektyw, przez kalibrację obiektywu projektu. Kliknięcia zapisują te same położenia w obu widokach.</translation>
        </message>
        <message>
            <source>The lens calibration is for pictures of %1 x %2 pixels, but the video is %3 x %4.</source>
            <translation>Kalibracja obiektywu dotyczy obrazów %1 x %2 pikseli, a film ma %3 x %4.</translation>
        </message>
        <message>
            <source>The project has no lens calibration: "Lens calibration..." measures the lens.</source>
            <translation>Projekt nie ma kalibracji obiektywu: „Kalibracja obiektywu...” mierzy obiektyw.</translation>
        </message>
        <message>
            <source>This project measures the photos as their files store them, though their camera asks for them to be turned or mirrored (EXIF orientation %1). The project was made before Helvora turned photos as cameras ask, so its samples keep their meaning.</source>
            <translation>Ten projekt mierzy zdjęcia tak, jak zapisano je w plikach, choć aparat prosi o ich obrócenie lub odbicie (orientacja EXIF %1). Projekt powstał, zanim Helvora obracała zdjęcia tak, jak prosi aparat, więc jego próbki zachowują swoje znaczenie.</translation>
        </message>
        <message>
            <source>This project measures the video as the file stores it, though players turn its pictures %1 degrees clockwise. The project was made before Helvora turned videos as players show them, so its samples keep their meaning.</source>
            <translation>Ten projekt mierzy film tak, jak zapisano go w pliku, choć odtwarzacze obracają jego obraz o %1 stopni w prawo. Projekt powstał, zanim Helvora obracała filmy tak, jak pokazują je odtwarzacze, więc jego próbki zachowują swoje znaczenie.</translation>
        </message>
        <message>
            <source>The project's video cannot be opened.
%1
Do you want to choose another file?</source>
            <translation>Nie można otworzyć filmu projektu.
%1
Czy chcesz wybrać inny plik?</translation>
        </message>
        <message>
            <source>No project is open: there is nothing to synchronize.</source>
            <translation>Żaden projekt nie jest otwarty: nie ma czego synchronizować.</translation>
        </message>
        <message>
            <source>Every edit is now in the project file %1 itself: it can be copied.</source>
            <translation>Każda zmiana jest teraz w samym pliku projektu %1: można go skopiować.</translation>
        </message>
        <message>
            <source>Open a project first: tracking follows the tips of its plants.</source>
            <translation>Najpierw otwórz projekt: śledzenie podąża za wierzchołkami jego roślin.</translation>
        </message>
        <message>
            <source>There is no video to track: choose the project's video with "Choose video..." first.</source>
            <translation>Nie ma filmu do śledzenia: najpierw wybierz film projektu przyciskiem „Wybierz film...”.</translation>
        </message>
        <message>
            <source>Tracking stopped at frame %1: %2 (%3); %4.</source>
            <translation>Śledzenie zatrzymane na klatce %1: %2 (%3); %4.</translation>
        </message>
        <message>
            <source>press T there to go on</source>
            <translation>naciśnij tam T, aby kontynuować</translation>
        </message>
        <message>
            <source>no picture here: click the tip on a later frame, then press T</source>
            <translation>tu nie ma obrazu: kliknij wierzchołek na późniejszej klatce, potem naciśnij T</translation>
        </message>
        <message>
            <source>click the tip there, then press T</source>
            <translation>kliknij tam wierzchołek, potem naciśnij T</translation>
        </message>
        <message>
            <source>Close the list</source>
            <translation>Zamknij listę</translation>
        </message>
        <message>
            <source>A click on a plant shows the frame where it stopped, with the plant selected.</source>
            <translation>Kliknięcie rośliny pokazuje klatkę, na której się zatrzymała, z zaznaczoną rośliną.</translation>
        </message>
        <message>
            <source>Opening of this video file failed. Do you want to change video file?</source>
            <translation>Nie udało się otworzyć pliku filmu. Czy chcesz wybrać inny plik filmu?</translation>
        </message>
        <message>
            <source>Tracking stopped at frame %1: %2 (%3). Click the tip there and press T to go on.</source>
            <translation>Śledzenie zatrzymane na klatce %1: %2 (%3). Kliknij tam wierzchołek i naciśnij T, aby kontynuować.</translation>
        </message>
        <message>
            <source>A click on a plant shows the frame where it stopped, with the plant selected: click the tip there and press T to go on.</source>
            <translation>Kliknięcie rośliny pokazuje klatkę, na której się zatrzymała, z zaznaczoną rośliną: kliknij tam wierzchołek i naciśnij T, aby kontynuować.</translation>
        </message>
    </context>
    <context>
        <name>SelectDbPage</name>
        <message>
            <source>Choose the project file (.db) to create: it holds the project's samples, cycles and settings.</source>
            <translation>Wybierz plik projektu (.db) do utworzenia: będzie zawierał próbki, cykle i ustawienia projektu.</translation>
        </message>
        <message>
            <source>Select a file</source>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>Project file (*.db)</source>
            <translation>Plik projektu (*.db)</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>File not selected or it could not be written</source>
            <translation>Nie wybrano pliku lub nie można go zapisać</translation>
        </message>
        <message>
            <source>Samples are dated from their frames: the first frame's date and time plus the frame number times the time between frames. On a folder of photos that all carry a capture time, each frame takes its photo's time instead.</source>
            <translation>Próbki są datowane według klatek: data i godzina pierwszej klatki plus numer klatki razy czas między klatkami. W folderze zdjęć, z których każde ma czas wykonania, każda klatka przyjmuje zamiast tego czas swojego zdjęcia.</translation>
        </message>
        <message>
            <source>First frame's date and time</source>
            <translation>Data i godzina pierwszej klatki</translation>
        </message>
        <message>
            <source>Time between frames</source>
            <translation>Czas między klatkami</translation>
        </message>
    </context>
    <context>
        <name>SelectVideoPage</name>
        <message>
            <source>Select a video file</source>
            <translation>Wybierz plik filmu</translation>
        </message>
        <message>
            <source>Select a file</source>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Błąd</translation>
        </message>
        <message>
            <source>No file selected or it could not be read</source>
            <translation>Nie wybrano pliku lub nie można go odczytać</translation>
        </message>
        <message>
            <source>%1 cannot be used as the video: %2.</source>
            <translation>Nie można użyć %1 jako filmu: %2.</translation>
        </message>
        <message>
            <source>Select a folder of photos</source>
            <translation>Wybierz folder ze zdjęciami</translation>
        </message>
    </context>
    <context>
        <name>StartPage</name>
        <message>
            <source>Measures the periodic growth movements of plant shoot tips from time-lapse video.</source>
            <translation>Mierzy okresowe ruchy wzrostowe wierzchołków pędów roślin na podstawie filmów poklatkowych.</translation>
        </message>
        <message>
            <source>Open the demo project</source>
            <translation>Otwórz projekt demonstracyjny</translation>
        </message>
        <message>
            <source>A made-up time-lapse of one plant with its samples, cycles and time stamps, to look around in. It is written once into your data folder.</source>
            <translation>Wymyślony film poklatkowy jednej rośliny z próbkami, cyklami i znacznikami czasu, do obejrzenia programu. Zapisuje się raz w Twoim folderze danych.</translation>
        </message>
        <message>
            <source>New project...</source>
            <translation>Nowy projekt...</translation>
        </message>
        <message>
            <source>Starts a project on a video or a folder of photos.</source>
            <translation>Zaczyna projekt na filmie lub folderze zdjęć.</translation>
        </message>
        <message>
            <source>Open project...</source>
            <translation>Otwórz projekt...</translation>
        </message>
        <message>
            <source>Recently opened</source>
            <translation>Ostatnio otwierane</translation>
        </message>
        <message>
            <source>No project opened yet.</source>
            <translation>Nie otwarto jeszcze żadnego projektu.</translation>
        </message>
        <message>
            <source>%1 (missing)</source>
            <translation>%1 (brak pliku)</translation>
        </message>
        <message>
            <source>%1 no longer exists</source>
            <translation>%1 już nie istnieje</translation>
        </message>
    </context>
    <context>
        <name>SummaryDialog</name>
        <message>
            <source>Summary of the plants</source>
            <translation>Podsumowanie roślin</translation>
        </message>
        <message>
            <source>add columns headers</source>
            <translation>dodaj nagłówki kolumn</translation>
        </message>
        <message>
            <source>(no file)</source>
            <translation>(brak pliku)</translation>
        </message>
        <message>
            <source>Select file</source>
            <translation>Wybierz plik</translation>
        </message>
        <message>
            <source>File type:</source>
            <translation>Typ pliku:</translation>
        </message>
        <message>
            <source>CSV</source>
            <translation>CSV</translation>
        </message>
        <message>
            <source>Excel</source>
            <translation>Excel</translation>
        </message>
        <message>
            <source>CSV Separator:</source>
            <translation>Separator CSV:</translation>
        </message>
        <message>
            <source>comma</source>
            <translation>przecinek</translation>
        </message>
        <message>
            <source>semicolon</source>
            <translation>średnik</translation>
        </message>
        <message>
            <source>tab</source>
            <translation>tabulator</translation>
        </message>
        <message>
            <source>Export</source>
            <translation>Eksportuj</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Plant</source>
            <translation>Roślina</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Nazwa</translation>
        </message>
        <message>
            <source>Cycles</source>
            <translation>Cykle</translation>
        </message>
        <message>
            <source>Mean period (min)</source>
            <translation>Średni okres (min)</translation>
        </message>
        <message>
            <source>SD of period (min)</source>
            <translation>Odch. std. okresu (min)</translation>
        </message>
        <message>
            <source>Mean length</source>
            <translation>Średnia długość</translation>
        </message>
        <message>
            <source>Mean rate (per min)</source>
            <translation>Średnia prędkość (na min)</translation>
        </message>
        <message>
            <source>Mean shape</source>
            <translation>Średni kształt</translation>
        </message>
        <message>
            <source>Mean angle (°)</source>
            <translation>Średni kąt (°)</translation>
        </message>
        <message>
            <source>CCW</source>
            <translation>Przeciwnie do wskazówek zegara</translation>
        </message>
        <message>
            <source>CW</source>
            <translation>Zgodnie ze wskazówkami zegara</translation>
        </message>
        <message>
            <source>Unit</source>
            <translation>Jednostka</translation>
        </message>
        <message>
            <source>Period of X (min)</source>
            <translation>Okres X (min)</translation>
        </message>
        <message>
            <source>Period of Y (min)</source>
            <translation>Okres Y (min)</translation>
        </message>
        <message>
            <source>The summary cannot be made: %1</source>
            <translation>Nie można sporządzić podsumowania: %1</translation>
        </message>
        <message>
            <source>Database error</source>
            <translation>Błąd bazy danych</translation>
        </message>
        <message numerus="yes">
            <source>Finding the periods of %n plants...</source>
            <translation>
                <numerusform>Wyznaczanie okresów %n rośliny...</numerusform>
                <numerusform>Wyznaczanie okresów %n roślin...</numerusform>
                <numerusform>Wyznaczanie okresów %n roślin...</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n plants: their stored cycles summed up (as the cycles export computes them) and the periods their periodograms claim (false-alarm probability 0.05 or less). Empty cells: nothing to report.</source>
            <translation>
                <numerusform>%n roślina: podsumowanie jej zapisanych cykli (liczonych jak w eksporcie cykli) i okresy wskazane przez jej periodogramy (prawdopodobieństwo fałszywego alarmu najwyżej 0,05). Puste komórki: brak danych.</numerusform>
                <numerusform>%n rośliny: podsumowanie ich zapisanych cykli (liczonych jak w eksporcie cykli) i okresy wskazane przez ich periodogramy (prawdopodobieństwo fałszywego alarmu najwyżej 0,05). Puste komórki: brak danych.</numerusform>
                <numerusform>%n roślin: podsumowanie ich zapisanych cykli (liczonych jak w eksporcie cykli) i okresy wskazane przez ich periodogramy (prawdopodobieństwo fałszywego alarmu najwyżej 0,05). Puste komórki: brak danych.</numerusform>
            </translation>
        </message>
        <message>
            <source>The periods are still being found.</source>
            <translation>Okresy są jeszcze wyznaczane.</translation>
        </message>
    </context>
    <context>
        <name>TimestampPopup</name>
        <message>
            <source>Frame</source>
            <translation>Klatka</translation>
        </message>
        <message>
            <source>First frame timestamp</source>
            <translation>Znacznik czasu pierwszej klatki</translation>
        </message>
        <message>
            <source>yyyy-MM-dd HH:mm:ss</source>
            <translation>yyyy-MM-dd HH:mm:ss</translation>
        </message>
        <message>
            <source>Time difference between frames</source>
            <translation>Odstęp czasu między klatkami</translation>
        </message>
        <message>
            <source>HH:mm:ss</source>
            <translation>HH:mm:ss</translation>
        </message>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>set time stamps</source>
            <translation>ustawienie znaczników czasu</translation>
        </message>
        <message>
            <source>A frame's date is the first frame's date plus its number times the time between frames.</source>
            <translation>Data klatki to data pierwszej klatki plus jej numer razy odstęp między klatkami.</translation>
        </message>
        <message numerus="yes">
            <source>A frame's date is the first frame's date plus its number times the time between frames: %n of the photos carry no capture time.</source>
            <translation>
                <numerusform>Data klatki to data pierwszej klatki plus jej numer razy odstęp między klatkami: %n zdjęcie nie ma czasu wykonania.</numerusform>
                <numerusform>Data klatki to data pierwszej klatki plus jej numer razy odstęp między klatkami: %n zdjęcia nie mają czasu wykonania.</numerusform>
                <numerusform>Data klatki to data pierwszej klatki plus jej numer razy odstęp między klatkami: %n zdjęć nie ma czasu wykonania.</numerusform>
            </translation>
        </message>
        <message>
            <source>Each frame is dated by the capture time of its photo. If the camera's clock was wrong, set the true time of the first photo: every capture time moves by the same amount.</source>
            <translation>Każda klatka jest datowana czasem wykonania jej zdjęcia. Jeśli zegar aparatu był źle ustawiony, ustaw prawdziwy czas pierwszego zdjęcia: wszystkie czasy wykonania przesuną się o tyle samo.</translation>
        </message>
        <message>
            <source>True time of the first photo</source>
            <translation>Prawdziwy czas pierwszego zdjęcia</translation>
        </message>
        <message>
            <source>This project has no time stamps yet: set the date and time of the first frame and the time between frames, then press Ok.</source>
            <translation>Ten projekt nie ma jeszcze znaczników czasu: ustaw datę i godzinę pierwszej klatki oraz czas między klatkami, a potem naciśnij Ok.</translation>
        </message>
    </context>
    <context>
        <name>TrackStatus</name>
        <message>
            <source>tracked</source>
            <translation>śledzony</translation>
        </message>
        <message>
            <source>the tip no longer matches well</source>
            <translation>wierzchołek nie pasuje już dobrze</translation>
        </message>
        <message>
            <source>the match is ambiguous: another place looks nearly the same</source>
            <translation>dopasowanie jest niejednoznaczne: inne miejsce wygląda niemal tak samo</translation>
        </message>
        <message>
            <source>the tip left the picture</source>
            <translation>wierzchołek opuścił obraz</translation>
        </message>
        <message>
            <source>the frame does not decode</source>
            <translation>klatki nie da się zdekodować</translation>
        </message>
        <message>
            <source>the picture is blank</source>
            <translation>obraz jest pusty</translation>
        </message>
    </context>
    <context>
        <name>TrackingController</name>
        <message>
            <source>no plant has a sample to start from</source>
            <translation>żadna roślina nie ma próbki, od której można zacząć</translation>
        </message>
        <message>
            <source>track samples</source>
            <translation>śledzenie próbek</translation>
        </message>
        <message numerus="yes">
            <source>track %n samples</source>
            <translation>
                <numerusform>śledzenie %n próbki</numerusform>
                <numerusform>śledzenie %n próbek</numerusform>
                <numerusform>śledzenie %n próbek</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>track %1 plants, %n samples</source>
            <translation>
                <numerusform>śledzenie %1 roślin, %n próbka</numerusform>
                <numerusform>śledzenie %1 roślin, %n próbki</numerusform>
                <numerusform>śledzenie %1 roślin, %n próbek</numerusform>
            </translation>
        </message>
        <message>
            <source>a tracking run is going</source>
            <translation>trwa śledzenie</translation>
        </message>
        <message>
            <source>frame %1 has no date the project can hold: the time stamps are not set, the folder holds more photos than the project recorded, or the date would lie outside the years 1 to 9999</source>
            <translation>klatka %1 nie ma daty, którą projekt może przechować: znaczniki czasu nie są ustawione, folder zawiera więcej zdjęć, niż zapisano w projekcie, albo data leżałaby poza latami 1–9999</translation>
        </message>
        <message>
            <source>%1; nothing of that frame was stored</source>
            <translation>%1; z tej klatki nie zapisano niczego</translation>
        </message>
    </context>
    <context>
        <name>VideoPlayer</name>
        <message>
            <source>File could not be opened.</source>
            <translation>Nie udało się otworzyć pliku.</translation>
        </message>
        <message>
            <source>File does not exist or type of this file is invalid.</source>
            <translation>Plik nie istnieje lub ma nieprawidłowy typ.</translation>
        </message>
        <message>
            <source>Unsupported video codec.</source>
            <translation>Nieobsługiwany kodek wideo.</translation>
        </message>
        <message>
            <source>File could not be opened because it is encodec with unsupported codec.</source>
            <translation>Nie udało się otworzyć pliku, ponieważ jest zakodowany nieobsługiwanym kodekiem.</translation>
        </message>
        <message>
            <source>No video stream</source>
            <translation>Brak strumienia wideo</translation>
        </message>
        <message>
            <source>This file does not contain any video stream.</source>
            <translation>Ten plik nie zawiera żadnego strumienia wideo.</translation>
        </message>
        <message>
            <source>Video cannot be decoded</source>
            <translation>Nie można zdekodować filmu</translation>
        </message>
        <message>
            <source>No frame of this video can be decoded; the file is damaged.</source>
            <translation>Żadnej klatki tego filmu nie można zdekodować; plik jest uszkodzony.</translation>
        </message>
        <message>
            <source>Video decoder failed</source>
            <translation>Błąd dekodera wideo</translation>
        </message>
        <message>
            <source>The decoder for this video could not be started.</source>
            <translation>Nie udało się uruchomić dekodera dla tego filmu.</translation>
        </message>
        <message>
            <source>Frame cannot be decoded</source>
            <translation>Nie można zdekodować klatki</translation>
        </message>
        <message>
            <source>Frame %1 of this video cannot be decoded; the file is damaged there.</source>
            <translation>Klatki %1 tego filmu nie można zdekodować; plik jest w tym miejscu uszkodzony.</translation>
        </message>
        <message>
            <source>Fit to window</source>
            <translation>Dopasuj do okna</translation>
        </message>
    </context>
    <context>
        <name>XYPlot</name>
        <message>
            <source>No model</source>
            <translation>Brak modelu</translation>
        </message>
        <message>
            <source>Not enough samples</source>
            <translation>Za mało próbek</translation>
        </message>
    </context>
    <context>
        <name>fileio</name>
        <message>
            <source>a directory</source>
            <translation>katalog</translation>
        </message>
        <message>
            <source>a FIFO</source>
            <translation>kolejka FIFO</translation>
        </message>
        <message>
            <source>a device</source>
            <translation>urządzenie</translation>
        </message>
        <message>
            <source>a socket</source>
            <translation>gniazdo</translation>
        </message>
        <message>
            <source>a special file</source>
            <translation>plik specjalny</translation>
        </message>
        <message>
            <source>cannot write %1: %2</source>
            <translation>nie można zapisać %1: %2</translation>
        </message>
        <message>
            <source>cannot write %1: not a regular file (%2)</source>
            <translation>nie można zapisać %1: to nie jest zwykły plik (%2)</translation>
        </message>
        <message>
            <source>cannot write %1: it is the input file %2</source>
            <translation>nie można zapisać %1: to plik wejściowy %2</translation>
        </message>
        <message>
            <source>cannot write %1: it is a project or another SQLite database</source>
            <translation>nie można zapisać %1: to projekt lub inna baza danych SQLite</translation>
        </message>
        <message>
            <source>cannot read %1: %2</source>
            <translation>nie można odczytać %1: %2</translation>
        </message>
        <message>
            <source>cannot read %1: not a regular file (%2)</source>
            <translation>nie można odczytać %1: to nie jest zwykły plik (%2)</translation>
        </message>
        <message>
            <source>already closed</source>
            <translation>plik jest już zamknięty</translation>
        </message>
        <message>
            <source>not open</source>
            <translation>plik nie jest otwarty</translation>
        </message>
        <message>
            <source>no temporary file</source>
            <translation>brak pliku tymczasowego</translation>
        </message>
    </context>
    <context>
        <name>VideoSource</name>
        <message>
            <source>opened</source>
            <translation>otwarty</translation>
        </message>
        <message>
            <source>cannot be opened (missing, unreadable or not a known file type)</source>
            <translation>nie można otworzyć (brak pliku, nie da się go odczytać lub to nieznany typ pliku)</translation>
        </message>
        <message>
            <source>is not a regular file</source>
            <translation>nie jest zwykłym plikiem</translation>
        </message>
        <message>
            <source>is encoded with an unsupported codec</source>
            <translation>jest zakodowany nieobsługiwanym kodekiem</translation>
        </message>
        <message>
            <source>contains no video stream</source>
            <translation>nie zawiera strumienia wideo</translation>
        </message>
        <message>
            <source>its video decoder could not be started</source>
            <translation>nie udało się uruchomić jego dekodera wideo</translation>
        </message>
        <message>
            <source>has no video frame that can be decoded</source>
            <translation>nie ma żadnej klatki wideo, którą da się zdekodować</translation>
        </message>
    </context>
    <context>
        <name>ProjectDBHelper</name>
        <message>
            <source>the project file is in use by another program (%1)</source>
            <translation>plik projektu jest używany przez inny program (%1)</translation>
        </message>
        <message>
            <source>a directory, not a project file</source>
            <translation>katalog, nie plik projektu</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>to nie jest zwykły plik</translation>
        </message>
        <message>
            <source>no such project file</source>
            <translation>nie ma takiego pliku projektu</translation>
        </message>
        <message>
            <source>The project is locked by another program (%1)</source>
            <translation>Projekt jest zablokowany przez inny program (%1)</translation>
        </message>
        <message>
            <source>the project file is damaged (%1)</source>
            <translation>plik projektu jest uszkodzony (%1)</translation>
        </message>
        <message>
            <source>not a Helvora project file (%1)</source>
            <translation>to nie jest plik projektu Helvora (%1)</translation>
        </message>
        <message>
            <source>not a Helvora project file (no "populated" setting)</source>
            <translation>to nie jest plik projektu Helvora (brak ustawienia „populated”)</translation>
        </message>
    </context>
</TS>
